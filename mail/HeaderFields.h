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

    // Copies the line and inserts CR LF before blanks, so that each line
    // holds at most width octets where a blank allows it (RFC 5322 section
    // 2.2.3). A line folds at its last blank outside quoted strings (with
    // their quoted-pairs) before the limit, else at one inside a quoted
    // string, else at the first blank after the limit; a line without any
    // blank stays whole. A CR LF before a blank already in the line is kept
    // as a fold; any other CR or LF becomes a blank.
    static std::string FoldText(std::string_view line, size_t width);

private:
    // RFC 5322 section 2.1.1: a line should hold at most 78 characters.
    static constexpr size_t kFoldWidth = 78;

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
