#include "foundation/xmlchars.h"

QString withXmlCharacters(QStringView text, char16_t replacement, bool keepControls)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        bool allowed;
        if (c < 0x20) {
            allowed = keepControls || c == u'\t' || c == u'\n' || c == u'\r';
        } else if (c < 0xd800) {
            allowed = true;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i]; // a pair
            continue;
        } else {
            allowed = !QChar::isSurrogate(c) && c != 0xfffe && c != 0xffff;
        }
        if (allowed)
            out += text[i];
        else if (replacement)
            out += QChar(replacement);
    }
    return out;
}
