/*
 * Turns the text of a form description into a tree by recursive descent, in one pass. TFormParser
 * has a method for each rule of the grammar and asks TFormLexer for the next word or sign; the
 * lexer alone holds the position and the line number. Object() calls itself for the objects
 * inside, and Property() and Value() call each other for the items of a collection. A mistake in
 * the grammar ends the parse with EReadError.
 */
#include "forms/FormParser.h"

#include <cctype>

namespace {

// The cast is needed because std::isalnum is undefined for negative values, which the bytes of
// UTF-8 letters have where char is signed.
bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The words, strings, numbers and signs of the text, read one at a time as the
// parser asks for them; blanks and "//" comments between them are skipped and
// the lines counted for the messages.
class TFormLexer {
public:
    explicit TFormLexer(std::string_view text) : FText(text) {}

    bool AtEnd() {
        SkipBlanks();
        return FPos >= FText.size();
    }
    // At the end of the text this gives '\0', which matches no sign the parser looks for, so a
    // loop waiting for its closing sign reaches a read that fails.
    char Peek() {
        SkipBlanks();
        return FPos < FText.size() ? FText[FPos] : '\0';
    }
    // Takes one character unseen, so it must follow a Peek() that has stopped on the sign.
    void Skip() { ++FPos; }
    void Expect(char c) {
        if (Peek() != c)
            Fail(std::string("'") + c + "' expected");
        Skip();
    }
    // Letters, digits, "_" and "." (a property path is one word).
    std::string Identifier() {
        SkipBlanks();
        const size_t start = FPos;
        while (FPos < FText.size() && (IsWordCharacter(FText[FPos]) || FText[FPos] == '.'))
            ++FPos;
        if (start == FPos)
            Fail("identifier expected");
        return std::string(FText.substr(start, FPos - start));
    }
    bool TryKeyword(std::string_view word) {
        SkipBlanks();
        if (FText.compare(FPos, word.size(), word) != 0)
            return false;
        const size_t after = FPos + word.size();
        // The word must end here: "endpoint" is a name, not "end" with more behind it. On false
        // only blanks have been passed, so the caller can try another reading.
        if (after < FText.size() && IsWordCharacter(FText[after]))
            return false;
        FPos = after;
        return true;
    }
    // 'text', in which '' is one quote; on one line.
    std::string QuotedString() {
        Expect('\'');
        std::string result;
        for (;;) {
            // Blanks are not skipped inside the quotes, so spaces and "//" stay part of the
            // string. 'It''s' gives It's: a pair of quotes adds one and both are passed, while a
            // quote followed by anything else closes the string.
            if (FPos >= FText.size() || FText[FPos] == '\n')
                Fail("unterminated string");
            if (FText[FPos] == '\'') {
                if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                    result += '\'';
                    FPos += 2;
                    continue;
                }
                ++FPos;
                return result;
            }
            result += FText[FPos++];
        }
    }
    // A sign or digit, then digits, "." and exponent letters.
    std::string Number() {
        SkipBlanks();
        auto inNumber = [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E';
        };
        // The first character is taken unchecked, as Value() calls this only on a sign or digit.
        const size_t start = FPos++;
        while (FPos < FText.size() && inNumber(FText[FPos]))
            ++FPos;
        return std::string(FText.substr(start, FPos - start));
    }
    [[noreturn]] void Fail(const std::string &what) const {
        throw EReadError(
            Format("Error reading form description, line %d: %s", FLine, what.c_str()));
    }

private:
    void SkipBlanks() {
        while (FPos < FText.size()) {
            if (std::isspace(static_cast<unsigned char>(FText[FPos]))) {
                // Line breaks are passed nowhere else, since words, numbers and strings hold none,
                // so FLine fits the position whenever Fail() reports it.
                if (FText[FPos] == '\n')
                    ++FLine;
                ++FPos;
            } else if (FText.compare(FPos, 2, "//") == 0) {
                while (FPos < FText.size() && FText[FPos] != '\n')
                    ++FPos;
            } else {
                return;
            }
        }
    }

    // A view, not a copy: the caller's text must outlive the lexer.
    std::string_view FText;
    size_t FPos = 0;
    int FLine = 1;
};

// description = "object" object; object = name ":" class { property | "object" object } "end";
// property = name "=" value.
class TFormParser {
public:
    explicit TFormParser(std::string_view text) : FLexer(text) {}

    TFormObject Description() {
        if (!FLexer.TryKeyword("object"))
            FLexer.Fail("'object' expected");
        TFormObject root = Object();
        if (!FLexer.AtEnd())
            FLexer.Fail("text after the end of the form");
        return root;
    }

private:
    // After its keyword "object", up to its "end".
    TFormObject Object() {
        TFormObject object;
        object.Name = FLexer.Identifier();
        FLexer.Expect(':');
        object.ClassName = FLexer.Identifier();
        // Keywords are tried before names, so neither "end" nor "object" can name a property. At
        // the end of the text no keyword matches and Property() fails for lack of a name.
        while (!FLexer.TryKeyword("end")) {
            TFormEntry &entry = object.Body.emplace_back();
            if (FLexer.TryKeyword("object"))
                entry.Object = std::make_unique<TFormObject>(Object());
            else
                entry.Property = Property();
        }
        return object;
    }

    TFormProperty Property() {
        TFormProperty property;
        property.Name = FLexer.Identifier();
        FLexer.Expect('=');
        property.Value = Value();
        return property;
    }

    TFormValue Value() {
        TFormValue value;
        const char c = FLexer.Peek();
        if (c == '\'') {
            value.Kind = TFormValue::String;
            value.Text = FLexer.QuotedString();
        } else if (c == '[') {
            value.Kind = TFormValue::Set;
            FLexer.Skip();
            while (FLexer.Peek() != ']') {
                value.Items.push_back(FLexer.Identifier());
                // The comma is optional and may also follow the last member; "[]" gives a set
                // without items.
                if (FLexer.Peek() == ',')
                    FLexer.Skip();
            }
            FLexer.Skip();
        } else if (c == '(') {
            value.Kind = TFormValue::List;
            FLexer.Skip();
            while (FLexer.Peek() != ')')
                value.Items.push_back(FLexer.QuotedString());
            FLexer.Skip();
        } else if (c == '<') {
            value.Kind = TFormValue::Collection;
            FLexer.Skip();
            while (FLexer.Peek() != '>') {
                if (!FLexer.TryKeyword("item"))
                    FLexer.Fail("'item' expected");
                TFormItem &item = value.CollectionItems.emplace_back();
                while (!FLexer.TryKeyword("end"))
                    item.Properties.push_back(Property());
            }
            FLexer.Skip();
        } else if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) {
            const std::string number = FLexer.Number();
            // "283" and "-11" become integers, "1.5" and "2e3" (2000) floats.
            if (number.find_first_of(".eE") != std::string::npos) {
                value.Kind = TFormValue::Float;
                value.FloatValue = std::stod(number);
            } else {
                value.Kind = TFormValue::Integer;
                value.IntegerValue = std::stoll(number);
            }
        } else {
            value.Kind = TFormValue::Identifier;
            value.Text = FLexer.Identifier();
        }
        return value;
    }

    TFormLexer FLexer;
};

} // namespace

TFormObject ParseFormDescription(std::string_view text) { return TFormParser(text).Description(); }
