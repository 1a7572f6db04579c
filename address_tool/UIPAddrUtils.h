#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Splitting, checking and normalising dotted IPv4 address texts. No widgets
// here: the address control and the window build on these.
namespace address_tool {

// A refused address text; message() is the text shown to the user.
class EIPAddrError : public std::exception {
public:
    explicit EIPAddrError(QString message);
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The n-th piece (1-based) of text between separators: the rest of the text
// when no further separator follows, empty when the text runs out (or n < 1).
QString Extract_Part(const QString& text, int n, QChar separator);

// How often ch occurs in text.
int Count_Char(const QString& text, QChar ch);

// The normaliser: "192.168.0.5" -> "192168000005". Refuses texts longer than
// 15 characters, without exactly three dots, with a piece of length 0 or more
// than 3, or with a leading zero; throws EIPAddrError with the reason. The
// digits themselves are checked by Check_Twelve.
QString IP_To_Twelve(const QString& text);

// Checks a twelve-character text made by IP_To_Twelve: four groups of three
// ASCII digits, each 0..255. typed is the text as the user gave it, for the
// messages. Throws EIPAddrError.
void Check_Twelve(const QString& twelve, const QString& typed);

// Normalises and checks text, then returns part n (1..4); 0 for any other n.
// Throws EIPAddrError when the text is refused.
int Get_Octet(const QString& text, int n);

}  // namespace address_tool
