// Mail header fields in their wire form (RFC 2822 section 2.2): per field one
// line "name: value", followed by its continuation lines, which begin with a
// space or a TAB. Writing a field folds it to the list's column limit;
// reading one joins its continuation lines again.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sendolin {

class HeaderFields {
public:
    // The ordered lines, as they go on the wire. On a temporary list (such as
    // a generated header block) the lines are handed over, so that a loop
    // over them does not outlive the list.
    const std::vector<std::string>& Lines() const& { return lines_; }
    std::vector<std::string> Lines() && { return std::move(lines_); }
    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_.at(static_cast<size_t>(index)); }

    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Clear() { lines_.clear(); }
    // Appends every line of the other list, as it stands.
    void AddStrings(const HeaderFields& other);

    // The field's value with its continuation lines joined by single blanks,
    // without leading blanks; empty text when the field is missing.
    std::string ReadValue(std::string_view name) const;

    // Adds the field at the end, or replaces it and its continuation lines in
    // place; an empty value removes the field.
    void WriteValue(std::string_view name, std::string_view value);

    // Copies the line and inserts breakString at fold points: after a blank of
    // breakChars outside double quotes once the line passes width columns, and
    // after every breakString already in the line.
    static std::string FoldText(std::string_view line, std::string_view breakString, std::string_view breakChars,
                                int width);

private:
    // RFC 2822 section 2.1.1: a line should hold at most 78 characters.
    static constexpr int kFoldWidth = 78;

    void Insert(int index, std::string line);
    void Delete(int index);
    void Put(int index, std::string line) { lines_.at(static_cast<size_t>(index)) = std::move(line); }
    // Index of the first line whose field name equals name (without regard to
    // case), -1 when there is none.
    int FindName(std::string_view name) const;

    std::string NameOfLine(const std::string& line) const;
    bool IsContinuation(int index) const;
    void DeleteContinuationLines(int index);
    std::vector<std::string> FoldField(std::string_view fieldLine) const;

    std::vector<std::string> lines_;
};

} // namespace sendolin
