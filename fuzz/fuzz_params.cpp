// The parameter file and the key editing of the parameters. A whole file
// loads to exactly its seven values; saving them and loading again gives the
// same 58 bytes; a file of any other size takes none of its values and says so.
// Key edits on the parameter buttons, from any loaded values, leave every
// edited value within its limits and on the tenths grid, with its caption
// and the save button's state up to date.
#include "fuzzsupport.h"

#include "parameters.h"
#include "paramfile.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaxEdits = 128;
/// Saves and loads among the edits: each costs a few file operations.
constexpr int kMaxRoundTrips = 2;

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

double valueAt(std::string_view bytes, std::size_t offset)
{
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < 8; ++k)
        bits |= std::uint64_t(static_cast<unsigned char>(bytes[offset + k])) << (8 * k);
    return std::bit_cast<double>(bits);
}

bool sameBits(const ParObr& a, const ParObr& b)
{
    for (int i = 0; i < ParObr::kCount; ++i)
        if (bitsOf(a[i]) != bitsOf(b[i]))
            return false;
    return true;
}

/// A whole number of tenths within the parameter's limits.
bool withinLimitsOnGrid(double v, int i)
{
    if (!(v >= parameterLimit(i) && v <= kMaxParameter))
        return false;
    const double tenths = std::nearbyint(v * 10);
    return v == tenths / 10;
}

/// Saves par to path and loads it back into a fresh set; both must succeed
/// and give the same values and the 58 bytes of the encoding.
void roundTrip(const ScratchFolder& folder, const ParObr& par)
{
    const std::string path = folder.file("Saved.kzx");
    ScriptedDialogs dialogs;
    bool sohr = true;
    FUZZ_CHECK(Сохранить_параметры(path, par, sohr, dialogs));
    FUZZ_CHECK(!sohr && dialogs.shown.empty());
    std::string saved;
    FUZZ_CHECK(readFile(path, saved));
    FUZZ_CHECK(saved.size() == kParamFileSize);
    FUZZ_CHECK(saved == encodeParameters(par));
    FUZZ_CHECK(saved[0] == 1 && saved[1] == 0);

    ParObr again;
    again.StNah = -1; // every value must come from the file
    sohr = true;
    FUZZ_CHECK(Загрузить_параметры(path, again, sohr, dialogs) == ParamLoad::Loaded);
    FUZZ_CHECK(!sohr && dialogs.shown.empty());
    FUZZ_CHECK(sameBits(again, par));
    FUZZ_CHECK(Сохранить_параметры(path, again, sohr, dialogs));
    std::string second;
    FUZZ_CHECK(readFile(path, second) && second == saved);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input = fuzzBytes(data, size);
    const ScratchFolder& folder = ScratchFolder::get("fuzz_params");
    folder.clear();

    // First byte: below 192 a whole file of 58 bytes, else a file of
    // (byte - 192) bytes (0 to 63), short or long. Missing bytes are zeros.
    std::size_t fileSize = kParamFileSize;
    if (!input.empty()) {
        const auto b = static_cast<unsigned char>(input[0]);
        if (b >= 192)
            fileSize = b - 192u;
        input.remove_prefix(1);
    }
    std::string file(input.substr(0, fileSize));
    file.resize(fileSize, '\0');
    input.remove_prefix(std::min(fileSize, input.size()));

    const std::string path = folder.file("Sohrp.kzx");
    writeFileOrDie(path, file);
    ParObr par;
    const ParObr defaults;
    bool sohr = true;
    ScriptedDialogs dialogs;
    const ParamLoad load = Загрузить_параметры(path, par, sohr, dialogs);
    FUZZ_CHECK(load != ParamLoad::Missing);
    // A whole file is taken bit for bit; of any other, every value stays.
    for (int i = 0; i < ParObr::kCount; ++i) {
        const std::size_t offset = 2 + 8 * std::size_t(i);
        const double expected = fileSize == kParamFileSize ? valueAt(file, offset) : defaults[i];
        FUZZ_CHECK(bitsOf(par[i]) == bitsOf(expected));
    }
    if (fileSize == kParamFileSize) {
        FUZZ_CHECK(load == ParamLoad::Loaded);
        FUZZ_CHECK(!sohr && dialogs.shown.empty());
    } else {
        FUZZ_CHECK(load == ParamLoad::Failed);
        FUZZ_CHECK(sohr && dialogs.shown.size() == 1);
    }
    roundTrip(folder, par);
    if (load == ParamLoad::Loaded) {
        std::string saved;
        FUZZ_CHECK(readFile(folder.file("Saved.kzx"), saved));
        FUZZ_CHECK(saved.substr(2) == file.substr(2, kParamFileSize - 2));
    }

    // Key edits: each byte picks a parameter and a key, or Perebor or Stan.
    ParamEditor editor(par);
    editor.sohrEnabled = sohr;
    bool edited[ParObr::kCount] = {};
    const int codes[4] = {kKeySpace, kKeyOne, kKeyEquals, 'a'};
    int roundTrips = 0;
    for (std::size_t k = 0; k < input.size() && k < kMaxEdits; ++k) {
        const int action = static_cast<unsigned char>(input[k]) % 32;
        if (action < 28) {
            const int i = action % ParObr::kCount;
            const int code = codes[action / ParObr::kCount];
            const double before = par[i];
            const bool sohrBefore = editor.sohrEnabled;
            ScriptedDialogs keyDialogs;
            editor.keyPress(i, code, keyDialogs);
            if (std::getenv("FUZZ_VERBOSE"))
                std::fprintf(stderr, "key %d on %d: %.17g -> %.17g, sohr %d -> %d\n", code, i, before, par[i],
                             int(sohrBefore), int(editor.sohrEnabled));
            const bool edits = code == kKeySpace || code == kKeyOne || (code == kKeyEquals && i == 0);
            if (edits) {
                edited[i] = true;
                FUZZ_CHECK(editor.captions[std::size_t(i)] == parameterCaption(par, i));
                FUZZ_CHECK(keyDialogs.shown.size() <= 2);
            } else {
                FUZZ_CHECK(bitsOf(par[i]) == bitsOf(before));
                FUZZ_CHECK(keyDialogs.shown.empty());
            }
            // A changed value (NaN never equals) marks the values as unsaved.
            if (edits && !(par[i] == before))
                FUZZ_CHECK(editor.sohrEnabled);
            else
                FUZZ_CHECK(editor.sohrEnabled == sohrBefore);
        } else if (action < 30) {
            const std::int16_t sost = editor.Sost;
            editor.Perebor();
            FUZZ_CHECK(editor.Sost != sost && (editor.Sost == kSostIncrease || editor.Sost == kSostDecrease));
        } else if (action == 30) {
            editor.Stan();
            FUZZ_CHECK(sameBits(par, defaults) && editor.sohrEnabled);
            for (bool& e : edited)
                e = true;
        } else if (roundTrips < kMaxRoundTrips) {
            ++roundTrips;
            roundTrip(folder, par);
        }
        for (int i = 0; i < ParObr::kCount; ++i)
            if (edited[i])
                FUZZ_CHECK(withinLimitsOnGrid(par[i], i));
    }
    roundTrip(folder, par);
    return 0;
}
