// How much of a contour file a reading needs: a file that can only be refused
// for a line too long, or for too many lines, is read no further than that.
#pragma once

#include <cstdint>
#include <string_view>

/// The part of an input of size bytes, from its start, that a contour reading
/// needs to give what it gives for the whole input up to its first limit:
/// - the end of the first aligned MiB without a single LF whose text (from
///   its first to its last byte that is no space) is longer than a line may
///   be: it lies inside one line, under either kind of line end, and the
///   reading refuses that line (or stops before it);
/// - with maxLines below kCountedLines, just past the line end that begins
///   line maxLines + 1 under CR LF, or under LF where no CR LF came before and
///   no CR LF line could hold those lines;
/// - otherwise the whole input (also when a read fails: the reading reports it).
/// Of a line too long, only a bounded part is looked at; a file within its
/// limits is looked at in samples of a few KiB per MiB (whole with a line
/// limit), so valid files cost little.
std::uint64_t neededPrefix(int fd, std::uint64_t size, std::int64_t maxLines);
std::uint64_t neededPrefix(std::string_view bytes, std::int64_t maxLines);

/// Line limits up to this are counted in the look ahead (the generator's
/// 32031); larger ones (the viewer's) are left to the reading itself.
inline constexpr std::int64_t kCountedLines = std::int64_t(1) << 20;
/// The aligned stretch looked at for a line feed.
inline constexpr std::uint64_t kPrefixSpan = std::uint64_t(1) << 20;
