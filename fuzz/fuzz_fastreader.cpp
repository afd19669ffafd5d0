// The fast contour reader against the straightforward one on the same bytes:
// outcome, messages in order, points bit for bit, counts, lines kept, the
// points' line numbers and the index of the lines must all agree, in memory
// and from a file, on one thread and cut into pieces of a few bytes across
// threads, with file blocks of a few bytes.
//
// The first byte of an input chooses the settings; the rest is the file.
#include "fuzzsupport.h"
#include "readerdiff.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned choice = data[0];
    const std::string_view bytes = fuzzBytes(data + 1, size - 1);

    static const ContourReadOptions options[] = {
        {"В первом файле было убрано ", std::string("Сформированы массивы  XYZ  из наружного контура -  в нём имеется "),
         32031, true},
        {"Во втором файле было убрано ", std::nullopt, INT32_MAX, false},
        {"Убрано ", std::nullopt, 5, true},
    };
    const ContourReadOptions& o = options[choice % 3];
    FastReadSettings settings;
    settings.threads = 1 + (choice >> 2) % 4;
    static const std::uint64_t pieces[] = {0, 1, 3, 16};
    settings.pieceBytes = pieces[(choice >> 4) % 4];
    settings.keepText = (choice & 0x40) ? 3 : SIZE_MAX;
    settings.blockBytes = (choice & 0x80) ? 5 : 64;

    std::string diff = readerdiff::compare(bytes, o, settings);
    if (diff.empty()) {
        static const std::string path = ScratchFolder::get("fastreader").file("contour.txt");
        writeFileOrDie(path, bytes);
        diff = readerdiff::compare(bytes, o, settings, &path);
        if (!diff.empty())
            diff = "file: " + diff;
    }
    if (!diff.empty()) {
        std::fprintf(stderr, "the readers differ: %s\n", diff.c_str());
        std::abort();
    }
    return 0;
}
