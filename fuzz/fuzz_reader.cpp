// Any bytes, any length: the reader and the normaliser must neither crash,
// hang nor invoke undefined behaviour, and a read contour is always whole.
#include "contourreader.h"
#include "fuzzsupport.h"
#include "kdob.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string_view line = bytes.substr(0, kMaxLineLength);
    for (char letter : {'X', 'Y', 'Z'})
        (void)Kdob(line, letter);

    const ContourReadOptions options[] = {
        {"В первом файле было убрано ", std::string("Сформированы массивы  XYZ  из наружного контура -  в нём имеется "),
         32031, true},
        {"Во втором файле было убрано ", std::nullopt, INT32_MAX, false},
    };
    for (const auto& o : options) {
        ScriptedDialogs dialogs;
        TextLines lines;
        Contour contour;
        if (readContourBytes(dialogs, "fuzz", bytes, o, lines, contour) == ReadOutcome::Read) {
            if (contour.count < 1 || static_cast<std::size_t>(contour.count) != contour.X.size()
                || contour.X.size() != contour.Y.size() || contour.Y.size() != contour.Z.size())
                fuzzCheckFailed("a read contour is whole", __FILE__, __LINE__);
            for (std::size_t i = 0; i < contour.X.size(); ++i)
                FUZZ_CHECK(std::isfinite(contour.X[i]) && std::isfinite(contour.Y[i]) && std::isfinite(contour.Z[i]));
        }
    }
    return 0;
}
