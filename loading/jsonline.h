#pragma once
// Role: parses one line of a JSON-lines network file for the JSON-lines readers.
//
// The line is parsed as the object "{" + line + "}".
//
// The result is what QJsonDocument::fromJson makes of that object: the first
// member (in QJsonObject key order) names the element, its value is the
// object of properties, whose members come sorted by key, an equal key given
// twice keeping its last value.  Plain lines (one element, string, number,
// true/false/null values, no escapes) are parsed in place without building a
// document; anything else is handed to QJsonDocument, so the result never
// depends on which way a line took.
//
// A JsonLine is used by one thread at a time; the views it hands out stay
// valid until the next parse() and point into the parsed line or into the
// parser's own storage.

#include <QString>
#include <QStringView>

#include <deque>
#include <vector>

class JsonLine
{
public:
    enum Result {
        Invalid,     // the object does not parse
        NoElement,   // the object has no member
        NoProperty,  // the element's value is no object or an object without member
        Element      // name() and members() hold the element
    };
    enum Kind { String, Number, Other };

    struct Member
    {
        QStringView key;
        Kind kind;
        QStringView text;  // the string of a String member
        double number;     // the value of a Number member
    };

    // Parses "{" + line + "}".
    Result parse(QStringView line);

    // The element's name (the first key), as written.
    QStringView name() const { return m_name; }
    // The element's properties, sorted by key (UTF-16 order), keys unique.
    const std::vector<Member> &members() const { return m_members; }
    // The member of exactly this key, or null.
    const Member *find(QStringView key) const;

    // The value as text: a string as it is, a number as numberText writes
    // it, every other value empty.
    static QString valueText(const Member &member);

    // A number in the fewest significant digits that read back as the same
    // double, in the notation of QString::number(d, 'g', 16) (an exponent
    // only below 1e-4 and from 1e16 on): 72.726976, 1000000, 0.1, 1e-05.
    static QString numberText(double d);

    // "{" + line + "}", for messages.
    static QString wrapped(QStringView line);

    // Whether the last parse() took the document way.
    bool usedDocument() const { return m_usedDocument; }

private:
    enum Fast { FastOk, FastNoElement, FastUnsure };
    Fast parseInPlace(QStringView line);
    Result parseDocument(QStringView line);
    void sortMembers();

    QStringView m_name;
    std::vector<Member> m_members;
    std::deque<QString> m_owned; // texts of the document way
    bool m_usedDocument = false;
    bool m_unterminated = false; // the in-place way met a string without its closing quote
};
