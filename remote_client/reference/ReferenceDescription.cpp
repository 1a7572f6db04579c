/*
 * Tests access levels and fills named values into message and audit texts.
 */
#include "remote_client/reference/ReferenceDescription.h"

bool Level_In(const QList<int>& levels, int level) {
    return levels.contains(level);
}

// With Name = Sales, "Add {Name}." becomes "Add Sales."; an opening brace without a closing one is
// copied as it stands, with the rest of the text.
QString Fill_Template(const QString& text, const Reference_Values& values) {
    QString out;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('{'), i);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        out += Ref_Text(values, text.mid(open + 1, close - open - 1));
        i = close + 1;
    }
    return out;
}
