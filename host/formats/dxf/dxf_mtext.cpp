// SPDX-License-Identifier: Apache-2.0
#include "dxf_mtext.h"

#include <QList>
#include <QRegularExpression>

#include "formats/dxf/dxf_looks.h"

namespace orvanta {
namespace {

QString escaped(QStringView text)
{
    // Escapes the markup characters so that a brace, angle bracket or ampersand in the words
    // prints as text and cannot open or break a span.
    return text.toString().toHtmlEscaped();
}

QString hex(const Rgb& rgb)
{
    // Each channel, from 0 to 1, is scaled to 0–255, rounded and written as two zero-padded hex
    // digits: 0.5 gives qRound(127.5) = 128, written "80".
    const auto channel = [](double c) {
        return QStringLiteral("%1").arg(qRound(c * 255), 2, 16, QLatin1Char('0'));
    };
    return u'#' + channel(rgb.r) + channel(rgb.g) + channel(rgb.b);
}

// The MTEXT being read, and the spans opened, so that each group closes what it opened.
class Converter {
public:
    // A height of zero or less falls back to a base of 1, so an absolute \H never divides by zero.
    Converter(const QString& words, double height, const Rgb& byLayer, const Rgb& byBlock)
        : in_(words), base_(height > 0 ? height : 1), byLayer_(byLayer), byBlock_(byBlock)
    {}

    QString run()
    {
        // The outermost group starts with no spans and the whole base height; groups_ and heights_
        // are always pushed and popped together.
        groups_.append(0);
        heights_.append(1.0);
        while (at_ < in_.size()) {
            const QChar c = in_[at_++];
            if (c == u'{') {
                groups_.append(0);
                // A new group inherits the current height share, so a relative \H inside it scales
                // from the enclosing height.
                heights_.append(heights_.last());
            } else if (c == u'}') {
                closeGroup();
            } else if (c == u'\\' && at_ < in_.size()) {
                code(in_[at_++]);
            } else if (c == u'\n') {
                out_ += u'\n';
            } else if (c == u'%' && at_ + 1 < in_.size() && in_[at_] == u'%') {
                controlCode(in_[at_ + 1]);
            } else if (c == u'^' && at_ < in_.size()) {
                caretCode(in_[at_++]);
            } else {
                out_ += escaped(QStringView(&c, 1));
            }
        }
        // Every group still open at the end is closed, so each span that was opened gets its
        // closing tag. closeGroup only reopens a group while input remains, so this loop ends.
        while (!groups_.isEmpty()) {
            closeGroup();
        }
        return out_;
    }

private:
    // %%d, %%p and %%c: the degree, plus-or-minus and diameter signs; others stay as written.
    void controlCode(QChar code)
    {
        // Letters are compared in lower case, so %%D, %%P and %%C work as well.
        const char16_t sign = code.toLower() == u'd'   ? 0x00B0
                              : code.toLower() == u'p' ? 0x00B1
                              : code.toLower() == u'c' ? 0x2300
                                                       : 0;
        if (sign == 0) {
            out_ += u'%';
            return;
        }
        out_ += QChar(sign);
        // Skips the second percent sign and the letter; the first was consumed by run.
        at_ += 2;
    }

    // ^I a tab, ^J a line break, "^ " a caret; other caret codes are control characters that
    // print nothing.
    void caretCode(QChar code)
    {
        if (code == u' ') {
            out_ += u'^';
        } else if (code == u'I') {
            out_ += u'\t';
        } else if (code == u'J') {
            out_ += u'\n';
        } else if (code.unicode() < 0x40 || code.unicode() > 0x5F) {
            out_ += u'^' + escaped(QStringView(&code, 1));
        }
    }

    // The argument of a code up to its semicolon.
    QString argument()
    {
        // Without a semicolon the argument runs to the end of the words. Otherwise at_ moves past
        // the semicolon: with at_ on the '2' of "2.5x;ab", this returns "2.5x" and leaves at_ on
        // 'a'.
        const qsizetype end = in_.indexOf(u';', at_);
        const QString value = in_.mid(at_, (end < 0 ? in_.size() : end) - at_);
        at_ = end < 0 ? in_.size() : end + 1;
        return value;
    }

    void open(const QString& span)
    {
        out_ += u"<span " + span + u'>';
        // The span is counted in the innermost group, so that group's closing brace closes exactly
        // the spans it opened.
        ++groups_.last();
    }

    void closeGroup()
    {
        if (groups_.isEmpty()) {
            return;
        }
        for (int i = groups_.takeLast(); i > 0; --i) {
            out_ += QStringLiteral("</span>");
        }
        heights_.removeLast();
        if (groups_.isEmpty() && at_ < in_.size()) {
            groups_.append(0);  // a stray closing brace: the words go on outside any group
            heights_.append(1.0);
        }
    }

    void code(QChar c)
    {
        switch (c.unicode()) {
            case 'P':
            case 'N':  // a column break: the next column's words, set as a new paragraph
                out_ += u'\n';
                break;
            case '~':
                out_ += QChar(0x00A0);
                break;
            case '\\':
            case '{':
            case '}':
                out_ += escaped(QStringView(&c, 1));
                break;
            case 'f':
            case 'F': {
                const QStringList parts = argument().split(u'|');
                // The family is the name before its first dot, so "arial.ttf" becomes "arial", and
                // any .shx shape font is set in DejaVu Sans. Of the later parts, only b0/b1 and
                // i0/i1 are read.
                QString family = parts.value(0).section(u'.', 0, 0);
                const bool shapeFont = parts.value(0).endsWith(u".shx", Qt::CaseInsensitive);
                QString span = u"font_family=\"" +
                               escaped(shapeFont ? QStringLiteral("DejaVu Sans") : family) + u'"';
                for (const QString& part : parts.mid(1)) {
                    if (part == u"b1" || part == u"b0") {
                        span += part == u"b1" ? QStringLiteral(" weight=\"bold\"")
                                              : QStringLiteral(" weight=\"normal\"");
                    } else if (part == u"i1" || part == u"i0") {
                        span += part == u"i1" ? QStringLiteral(" style=\"italic\"")
                                              : QStringLiteral(" style=\"normal\"");
                    }
                }
                open(span);
                break;
            }
            case 'H': {
                QString value = argument();
                // "2x" multiplies the current share by 2, while a plain number is an absolute
                // height divided by the base. An argument of zero, a negative one or one that
                // cannot be read is ignored.
                const bool relative = value.endsWith(u'x', Qt::CaseInsensitive);
                const double number = (relative ? value.chopped(1) : value).toDouble();
                if (number > 0) {
                    const double now = heights_.last();
                    const double wanted = relative ? now * number : number / base_;
                    heights_.last() = wanted;
                    // The percentage is relative to the enclosing span. With a base of 2.5, \H5;
                    // makes the share 2 and writes 200%; a \H0.5x; inside it makes the share 1 and
                    // writes 50%.
                    open(QStringLiteral("size=\"%1%\"").arg(qRound(wanted / now * 100)));
                }
                break;
            }
            case 'C': {
                // 256 is the layer's colour and 0 the block's, as the entity's own are.
                const int index = argument().toInt();
                const Rgb colour = index == 256 ? byLayer_
                                   : index == 0 ? byBlock_
                                                : aciColour(index);
                open(u"foreground=\"" + hex(colour) + u'"');
                break;
            }
            case 'c':
                // Only the low 24 bits of the value are passed to trueColour.
                open(u"foreground=\"" + hex(trueColour(argument().toUInt() & 0xFFFFFF)) + u'"');
                break;
            case 'L':
                open(QStringLiteral("underline=\"single\""));
                break;
            case 'O':
                open(QStringLiteral("overline=\"single\""));
                break;
            case 'K':
                open(QStringLiteral("strikethrough=\"true\""));
                break;
            case 'l':
                open(QStringLiteral("underline=\"none\""));
                break;
            case 'o':
                open(QStringLiteral("overline=\"none\""));
                break;
            case 'k':
                open(QStringLiteral("strikethrough=\"false\""));
                break;
            case 'S': {
                // num^den, num/den or num#den: the numerator raised over the denominator.
                const QString fraction = argument();
                // The first ^, / or # splits the argument. For example, "1/2" gives a superscript
                // 1, a fraction slash and a subscript 2, while "1^2" has no slash. Without a
                // separator, the whole argument is the numerator and the subscript is empty.
                const qsizetype split =
                    fraction.indexOf(QRegularExpression(QStringLiteral("[\\^/#]")));
                const QString numerator = split < 0 ? fraction : fraction.left(split);
                const QString denominator = split < 0 ? QString() : fraction.mid(split + 1);
                out_ += u"<sup>" + escaped(numerator.trimmed()) + u"</sup>";
                if (split >= 0 && fraction[split] != u'^') {
                    out_ += QChar(0x2044);
                }
                out_ += u"<sub>" + escaped(denominator.trimmed()) + u"</sub>";
                break;
            }
            case 'A':
            case 'Q':
            case 'T':
            case 'W':
            case 'p':
            case 'X':
                // These codes' arguments are read and dropped, so their values never print.
                argument();
                break;
            default:
                out_ += escaped(QStringView(&c, 1));  // not a code: the backslash's text
                break;
        }
    }

    // This is a reference to the caller's string, so a Converter is used only within the call that
    // holds the words, as mtextMarkup does.
    const QString& in_;
    const double base_;
    const Rgb byLayer_;
    const Rgb byBlock_;
    // This is the index of the next character to read.
    qsizetype at_ = 0;
    QString out_;
    QList<int> groups_;      // spans opened in each group
    QList<double> heights_;  // each group's height, a share of the base
};

}  // namespace

QString mtextMarkup(const QString& words, double height, const Rgb& byLayer, const Rgb& byBlock)
{
    // A fresh Converter is built for each call, so no group or height state carries over between
    // texts.
    return Converter(words, height, byLayer, byBlock).run();
}

}  // namespace orvanta
