#include "mail/AddressParser.h"

#include "mail/TextUtil.h"

#include <algorithm>

namespace sendolin {

namespace {

enum class TokenKind { Word, QuotedString, Comment, AngleAddr, Comma, Semicolon, Colon, Stray };

struct Token {
    TokenKind kind;
    // A word as it stands; a quoted string or a comment without its
    // delimiters and quoted-pairs; the address inside angle brackets, trimmed.
    std::string value;
    size_t begin;
    size_t end;
    bool blankBefore = false;
};

// RFC 5322 section 3.2.2: folding white space. Other control characters stay
// inside words, where the address check finds them.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool EndsWord(char c)
{
    return IsBlank(c) || std::string_view("\"(),:;<>").find(c) != std::string_view::npos;
}

// RFC 5322 section 3.2.1: a backslash takes the next character as it is.
std::string WithoutQuotedPairs(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {}

    std::vector<Token> Tokens()
    {
        std::vector<Token> tokens;
        bool blank = false;
        for (size_t i = 0; i < text_.size();) {
            if (IsBlank(text_[i])) {
                blank = true;
                ++i;
                continue;
            }
            Token token = Next(i);
            token.blankBefore = blank;
            blank = false;
            i = token.end;
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

private:
    Token Next(size_t i)
    {
        switch (text_[i]) {
        case '"':
            if (const size_t close = ClosingQuote(i); close != std::string_view::npos)
                return {TokenKind::QuotedString, WithoutQuotedPairs(text_.substr(i + 1, close - i - 1)), i, close + 1};
            break;
        case '(':
            if (const size_t close = ClosingParenthesis(i); close != std::string_view::npos)
                return {TokenKind::Comment, WithoutQuotedPairs(text_.substr(i + 1, close - i - 1)), i, close + 1};
            break;
        case '<':
            if (const size_t close = text_.find('>', i); close != std::string_view::npos)
                return {TokenKind::AngleAddr, std::string(Trim(text_.substr(i + 1, close - i - 1))), i, close + 1};
            break;
        case ',': return {TokenKind::Comma, ",", i, i + 1};
        case ';': return {TokenKind::Semicolon, ";", i, i + 1};
        case ':': return {TokenKind::Colon, ":", i, i + 1};
        case ')':
        case '>': return {TokenKind::Stray, std::string(1, text_[i]), i, i + 1};
        }
        return Word(i);
    }

    // A run of characters up to a blank or a special; the first character
    // belongs to it even when it is a delimiter without a partner. A domain
    // literal "[...]" is part of the word, whatever it holds.
    Token Word(size_t i)
    {
        const size_t begin = i++;
        while (i < text_.size() && !EndsWord(text_[i])) {
            if (text_[i] == '[')
                if (const size_t close = text_.find(']', i); close != std::string_view::npos)
                    i = close;
            ++i;
        }
        return {TokenKind::Word, std::string(text_.substr(begin, i - begin)), begin, i};
    }

    size_t ClosingQuote(size_t open)
    {
        // From a quote without a partner on, no later quote has one: its scan
        // would run in step with the first one's.
        if (open > unpairedQuote_)
            return std::string_view::npos;
        for (size_t i = open + 1; i < text_.size(); ++i) {
            if (text_[i] == '\\')
                ++i;
            else if (text_[i] == '"')
                return i;
        }
        unpairedQuote_ = open;
        return std::string_view::npos;
    }

    // RFC 5322 section 3.2.2: comments nest.
    size_t ClosingParenthesis(size_t open) const
    {
        int depth = 0;
        for (size_t i = open; i < text_.size(); ++i) {
            if (text_[i] == '\\')
                ++i;
            else if (text_[i] == '(')
                ++depth;
            else if (text_[i] == ')' && --depth == 0)
                return i;
        }
        return std::string_view::npos;
    }

    std::string_view text_;
    size_t unpairedQuote_ = std::string_view::npos;
};

bool IsPhrasePart(const Token& token)
{
    return token.kind == TokenKind::Word || token.kind == TokenKind::QuotedString || token.kind == TokenKind::Comment;
}

// The words and quoted strings of a display name, one blank where the text
// had blanks; comments are no part of it.
std::string Phrase(std::vector<Token>::const_iterator begin, std::vector<Token>::const_iterator end)
{
    std::string phrase;
    for (auto token = begin; token != end; ++token) {
        if (token->kind == TokenKind::Comment)
            continue;
        if (token->blankBefore && !phrase.empty())
            phrase += ' ';
        phrase += token->value;
    }
    return phrase;
}

std::string FirstComment(const std::vector<Token>& tokens)
{
    for (const Token& token : tokens)
        if (token.kind == TokenKind::Comment && !Trim(token.value).empty())
            return std::string(Trim(token.value));
    return {};
}

bool IsEnclosedIn(std::string_view text, char quote)
{
    return text.size() > 1 && text.front() == quote && text.back() == quote;
}

// "'Hans Muster'", as some programs copy a name, is Hans Muster; nested
// pairs of either kind of quote all go.
std::string WithoutEnclosingQuotes(std::string name)
{
    while (IsEnclosedIn(name, '"') || IsEnclosedIn(name, '\''))
        name = name.substr(1, name.size() - 2);
    return name;
}

class EntryReader {
public:
    EntryReader(std::string_view text, const std::vector<Token>& tokens) : text_(text), tokens_(tokens) {}

    MailAddress Read() const
    {
        const auto angle = std::find_if(tokens_.begin(), tokens_.end(),
                                        [](const Token& token) { return token.kind == TokenKind::AngleAddr; });
        if (angle == tokens_.end())
            return AddrSpec();
        return NameAddr(angle);
    }

private:
    // RFC 5322 section 3.4: [display-name] "<" addr-spec ">", comments around.
    MailAddress NameAddr(std::vector<Token>::const_iterator angle) const
    {
        const bool wellFormed = std::all_of(tokens_.begin(), angle, IsPhrasePart) &&
                                std::all_of(angle + 1, tokens_.end(),
                                            [](const Token& token) { return token.kind == TokenKind::Comment; }) &&
                                angle->value.find('<') == std::string::npos;
        if (!wellFormed)
            return AsTyped();
        std::string name = Phrase(tokens_.begin(), angle);
        if (name.empty())
            name = FirstComment(tokens_);
        return Item(angle->value, WithoutEnclosingQuotes(std::move(name)));
    }

    // A bare address, its words and quoted strings ("john doe"@example.org)
    // without blanks between them, and perhaps a comment that names it.
    MailAddress AddrSpec() const
    {
        std::string address;
        bool started = false;
        for (const Token& token : tokens_) {
            if (token.kind == TokenKind::Comment)
                continue;
            const bool part = token.kind == TokenKind::Word || token.kind == TokenKind::QuotedString;
            if (!part || (started && token.blankBefore))
                return AsTyped();
            address += text_.substr(token.begin, token.end - token.begin);
            started = true;
        }
        if (!started)
            return AsTyped();
        return Item(address, WithoutEnclosingQuotes(FirstComment(tokens_)));
    }

    MailAddress AsTyped() const
    {
        const size_t begin = tokens_.front().begin;
        return Item(std::string(Trim(text_.substr(begin, tokens_.back().end - begin))), {});
    }

    static MailAddress Item(std::string address, std::string name)
    {
        MailAddress item;
        item.SetAddress(std::move(address));
        item.SetName(std::move(name));
        return item;
    }

    std::string_view text_;
    const std::vector<Token>& tokens_;
};

// RFC 5322 section 3.4: display-name ":" [group-list] ";". The name of a
// group is a phrase without an address in it; anything else before a colon
// leaves the colon to the entry, which then is no mailbox.
bool StartsGroup(const std::vector<Token>& entry)
{
    return std::all_of(entry.begin(), entry.end(), [](const Token& token) {
        return IsPhrasePart(token) && (token.kind != TokenKind::Word || token.value.find('@') == std::string::npos);
    });
}

} // namespace

std::vector<MailAddress> ParseAddressList(std::string_view text)
{
    std::vector<MailAddress> items;
    std::vector<Token> entry;
    bool inGroup = false;
    const auto endEntry = [&] {
        if (!entry.empty())
            items.push_back(EntryReader(text, entry).Read());
        entry.clear();
    };
    for (Token& token : Tokenizer(text).Tokens()) {
        switch (token.kind) {
        case TokenKind::Comma: endEntry(); break;
        case TokenKind::Semicolon:
            endEntry();
            inGroup = false;
            break;
        case TokenKind::Colon:
            if (!inGroup && StartsGroup(entry)) {
                entry.clear();
                inGroup = true;
                break;
            }
            entry.push_back(std::move(token));
            break;
        default: entry.push_back(std::move(token)); break;
        }
    }
    endEntry();
    return items;
}

MailAddress ParseMailbox(std::string_view text)
{
    std::vector<MailAddress> items = ParseAddressList(text);
    if (items.size() == 1)
        return std::move(items.front());
    MailAddress item;
    if (!items.empty())
        item.SetAddress(std::string(Trim(text)));
    return item;
}

} // namespace sendolin
