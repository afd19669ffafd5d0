#pragma once

// Contour points and text lines as both programs hold them in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Points of a contour file: three parallel arrays in millimetres. The arrays
/// are 0-based here; point i of the files and messages is element i - 1.
struct Contour {
    std::vector<double> X;
    std::vector<double> Y;
    std::vector<double> Z;
    std::int32_t count = 0;

    void resize(std::size_t n)
    {
        X.resize(n);
        Y.resize(n);
        Z.resize(n);
    }
    void clear()
    {
        X.clear();
        Y.clear();
        Z.clear();
        count = 0;
    }
};

/// The text lines of a file, kept compactly in one buffer (a million program
/// lines take their bytes plus one offset each).
class TextLines {
public:
    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    /// Line i, 0-based.
    std::string_view operator[](std::size_t i) const
    {
        return std::string_view(text_).substr(starts_[i], starts_[i + 1] - starts_[i]);
    }
    void clear()
    {
        text_.clear();
        starts_.clear();
    }
    void reserve(std::size_t lines, std::size_t bytes)
    {
        starts_.reserve(lines + 1);
        text_.reserve(bytes);
    }
    void push_back(std::string_view line)
    {
        if (starts_.empty())
            starts_.push_back(0);
        text_.append(line);
        starts_.push_back(text_.size());
    }
    /// Takes over lines laid out as this class keeps them: line i is
    /// text[starts[i], starts[i + 1]); starts holds one entry more than there
    /// are lines (or none for no line). For readers that fill both in threads.
    void adopt(std::string text, std::vector<std::size_t> starts)
    {
        text_ = std::move(text);
        starts_ = std::move(starts);
    }
    void shrink_to_fit()
    {
        text_.shrink_to_fit();
        starts_.shrink_to_fit();
    }
    std::size_t memoryBytes() const { return text_.capacity() + starts_.capacity() * sizeof(std::size_t); }

private:
    std::string text_;
    std::vector<std::size_t> starts_;
};
