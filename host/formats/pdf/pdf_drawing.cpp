// SPDX-License-Identifier: Apache-2.0
#include "pdf_drawing.h"

#include <QFile>
#include <QSet>

#include <set>
#include <string_view>

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/sheet_size_codes.h"
#include "render/affine.h"
#include "render/page_frame.h"
#include "system_error.h"
#include "unique_fd.h"

namespace orvanta {
namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

// Which file a document was read from, so that printing reads the same one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileIdentity of(const struct stat& status)
    {
        return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
    }
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

// Files up to this size are read whole, so that libqpdf parses them in memory rather than by a
// seek and a read for every object; larger ones are read from the file as it goes.
constexpr qint64 kReadWholeBytes = 32 * 1024 * 1024;

// Reads the open file with libqpdf. What it returns holds the file's bytes that pdf reads from:
// it must outlive pdf. The library's own warnings are not the host's to print.
QByteArray processOpenFile(QPDF& pdf, const QString& path, int fd)
{
    pdf.setSuppressWarnings(true);
    const QByteArray description = QFile::encodeName(path);
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size <= kReadWholeBytes) {
        QByteArray bytes(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got =
                ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            done += got;
        }
        bytes.truncate(done);
        pdf.processMemoryFile(description.constData(), bytes.constData(),
                              static_cast<size_t>(bytes.size()));
        return bytes;
    }
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* file = own < 0 ? nullptr : ::fdopen(own, "rb");
    if (file == nullptr) {
        if (own >= 0) {
            ::close(own);
        }
        throw std::runtime_error(std::strerror(errno));
    }
    ::lseek(own, 0, SEEK_SET);
    pdf.processFile(description.constData(), file, true);
    return {};
}

// Deeper page trees than any PDF writer makes; qpdf walks the tree by recursion.
constexpr int kMaxPageTreeDepth = 256;

// How deep the page tree goes, counted without recursion, and no further than limit + 1.
int pageTreeDepth(QPDF& pdf, int limit)
{
    std::vector<std::pair<QPDFObjectHandle, int>> waiting{{pdf.getRoot().getKey("/Pages"), 1}};
    std::set<QPDFObjGen> seen;
    int deepest = 0;
    while (!waiting.empty() && deepest <= limit) {
        auto [node, depth] = waiting.back();
        waiting.pop_back();
        deepest = std::max(deepest, depth);
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
            continue;
        }
        if (!node.isDictionary()) {
            continue;
        }
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (kids.isArray()) {
            for (const QPDFObjectHandle& kid : kids.getArrayAsVector()) {
                waiting.emplace_back(kid, depth + 1);
            }
        }
    }
    return deepest;
}

QString qpdfReason(const std::exception& failure)
{
    if (const auto* exc = dynamic_cast<const QPDFExc*>(&failure)) {
        if (exc->getErrorCode() == qpdf_e_password) {
            return QStringLiteral("the PDF file is protected by a password");
        }
    }
    return QStringLiteral("the PDF file is damaged");
}

// A page label's number in its style: decimal, roman or letters.
QString labelNumber(const std::string& style, long long number)
{
    if (style == "/D") {
        return QString::number(number);
    }
    if ((style == "/R" || style == "/r") && number > 0 && number < 4000) {
        static const std::pair<int, const char*> kRoman[] = {
            {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
            {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
        QString roman;
        for (const auto& [value, letters] : kRoman) {
            for (; number >= value; number -= value) {
                roman += QLatin1StringView(letters);
            }
        }
        return style == "/r" ? roman.toLower() : roman;
    }
    if ((style == "/A" || style == "/a") && number > 0 && number < 100000) {
        // A to Z, then AA to ZZ, and so on: the letter repeated.
        const QChar letter(u'A' + static_cast<char16_t>((number - 1) % 26));
        const QString letters(static_cast<qsizetype>((number - 1) / 26 + 1), letter);
        return style == "/a" ? letters.toLower() : letters;
    }
    return {};
}

QString pageLabel(QPDFPageLabelDocumentHelper& labels, long long index)
{
    QPDFObjectHandle label = labels.getLabelForPage(index);
    if (!label.isDictionary()) {
        return {};
    }
    QString text;
    if (label.getKey("/P").isString()) {
        text = QString::fromStdString(label.getKey("/P").getUTF8Value());
    }
    if (label.getKey("/S").isName()) {
        QPDFObjectHandle start = label.getKey("/St");
        text +=
            labelNumber(label.getKey("/S").getName(), start.isInteger() ? start.getIntValue() : 1);
    }
    return text;
}

// Labels name the sheets only when every page has one and no two are alike; labels that merely
// count the pages say nothing a page number would not.
bool labelsAreUsable(const QStringList& labels)
{
    bool onlyNumbers = true;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (labels[i].trimmed().isEmpty()) {
            return false;
        }
        onlyNumbers = onlyNumbers && labels[i] == QString::number(i + 1);
    }
    return !onlyNumbers && QSet<QString>(labels.cbegin(), labels.cend()).size() == labels.size();
}

// The page's clockwise turn, a multiple of a quarter.
int rotationOf(QPDFPageObjectHelper& page)
{
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    const long long degrees = rotate.isInteger() ? rotate.getIntValue() : 0;
    return static_cast<int>(((degrees % 360) + 360) % 360 / 90 * 90);
}

// From the page's user space to the printed page's: the crop box to the origin, the page's own
// turn, its points to sheet millimetres (y down), the sheet where the frame places it, and the
// printed page's y up again.
Affine pageToPrinted(const QPDFObjectHandle::Rectangle& crop, int rotation, const QSizeF& sheetMm,
                     const PageFrame& frame)
{
    const double w = crop.urx - crop.llx;
    const double h = crop.ury - crop.lly;
    const bool sideways = rotation == 90 || rotation == 270;
    const double shownHeight = sideways ? w : h;
    Affine map{1, 0, 0, 1, -crop.llx, -crop.lly};
    switch (rotation) {
        case 90:
            map = map.then({0, -1, 1, 0, 0, w});
            break;
        case 180:
            map = map.then({-1, 0, 0, -1, w, h});
            break;
        case 270:
            map = map.then({0, 1, -1, 0, h, 0});
            break;
        default:
            break;
    }
    map = map.then({kMmPerPoint, 0, 0, -kMmPerPoint, 0, shownHeight * kMmPerPoint});
    const SheetPlacement& place = frame.placement;
    const double s = place.unitsPerSheetMm;
    map = map.then(place.quarterTurn ? Affine{0, -s, s, 0, place.origin.x(),
                                              place.origin.y() + sheetMm.width() * s}
                                     : Affine{s, 0, 0, s, place.origin.x(), place.origin.y()});
    return map.then({1, 0, 0, -1, 0, frame.pagePt.height()});
}

// A number as PDF content writes it: "." as the decimal point whatever the process's locale,
// for a content stream that reads "10,000000" shows nothing at all.
std::string number(double value)
{
    char text[400];
    const auto written =
        std::to_chars(text, text + sizeof text, std::abs(value) < 1e-9 ? 0.0 : value,
                      std::chars_format::fixed, 6);
    return written.ec == std::errc() ? std::string(text, written.ptr) : std::string("0");
}

// Collects unpacked stream data up to a limit, and gives up past it: a few kilobytes that unpack
// to gigabytes never reach memory.
class BoundedCollector : public Pipeline {
public:
    explicit BoundedCollector(std::string* out) : Pipeline("bounded", nullptr), out_(out) {}
    void write(unsigned char const* data, size_t length) override
    {
        exceeded_ =
            exceeded_ || out_->size() + length > static_cast<std::size_t>(kMaxPdfPageContentBytes);
        if (exceeded_) {
            throw std::length_error("more content than a page may hold");
        }
        out_->append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    // libqpdf catches what a pipeline throws; whether the bound was passed is kept here.
    bool exceeded() const { return exceeded_; }

private:
    std::string* out_;
    bool exceeded_ = false;
};

// The drawing's pages, shared by its sheets.
struct PdfSource {
    QString path;
    FileIdentity identity;
    // The file as qpdf read it into memory when the drawing was loaded, kept with the drawing for
    // its sheets, so that a set of thousands of pages reads its file once, not once a page. A
    // file too large to be read whole is opened afresh for each page, so that no descriptor stays
    // open meanwhile.
    std::unique_ptr<QPDF> opened;
    QByteArray bytes;
};

// Reads a page's content until the first operator that puts something on paper: a path
// stroked or filled, a shading, an image or form, or text in any but the invisible mode.
class PaintFinder : public QPDFObjectHandle::ParserCallbacks {
public:
    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            lastOperand_ = object;
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "Tr") {
            invisibleText_ = lastOperand_.isInteger() && lastOperand_.getIntValue() == 3;
            return;
        }
        static const std::set<std::string> kPaths{"S",  "s", "f",  "F",  "f*", "B",
                                                  "B*", "b", "b*", "sh", "Do", "EI"};
        static const std::set<std::string> kText{"Tj", "TJ", "'", "\""};
        if (kPaths.count(op) != 0 || (!invisibleText_ && kText.count(op) != 0)) {
            paints_ = true;
            terminateParsing();
        }
    }
    void handleEOF() override {}

    bool paints() const { return paints_; }

private:
    QPDFObjectHandle lastOperand_;
    bool invisibleText_ = false;
    bool paints_ = false;
};

// Whether anything on the page would show; a page that cannot be read is taken to show
// something, its failure being said where it is printed.
bool paintsAnything(QPDFPageObjectHelper& page)
{
    PaintFinder finder;
    try {
        page.parseContents(&finder);
    } catch (const std::exception&) {
        return true;
    }
    return finder.paints();
}

// A plot stamp over a placed page: one line of Helvetica in the printable area's lower left
// corner, its letters as Latin-1 has them (a '?' for any other), black.
std::string stampContent(const PageFrame& frame)
{
    if (frame.stamp.isEmpty()) {
        return {};
    }
    std::string text;
    for (const QChar c : frame.stamp) {
        const char16_t code = c.unicode();
        const char byte = code >= 0x20 && code <= 0xFF && (code < 0x7F || code >= 0xA0)
                              ? static_cast<char>(code)
                              : '?';
        if (byte == '(' || byte == ')' || byte == '\\') {
            text += '\\';
        }
        text += byte;
    }
    const double x = frame.printablePt.left() + kStampInsetPt;
    const double y = frame.pagePt.height() - frame.printablePt.bottom() + kStampInsetPt;
    return "q 0 g BT /Stamp " + number(kStampSizePt) + " Tf " + number(x) + " " + number(y) +
           " Td (" + text + ") Tj ET Q\n";
}

class PdfPageArtwork : public SheetArtwork {
public:
    PdfPageArtwork(std::shared_ptr<const PdfSource> source, int index, QSizeF sizeMm)
        : source_(std::move(source)), index_(index), sizeMm_(sizeMm)
    {}

    bool draw(cairo_t*, QString* why, QStringList*) const override
    {
        *why = QStringLiteral("a PDF page is placed as it is, not drawn");
        return false;
    }
    bool isPlaced() const override { return true; }

    bool writePage(const PageFrame& frame, QByteArray* pdf, QString* why,
                   QStringList* warnings) const override
    {
        try {
            std::unique_ptr<QPDF> fresh;
            if (!source_->opened) {
                fresh = openAgain(why);
                if (!fresh) {
                    return false;
                }
            }
            QPDF& in = source_->opened ? *source_->opened : *fresh;
            if (!in.allowPrintLowRes()) {
                *why = QStringLiteral("the PDF file does not permit printing");
                return false;
            }
            return place(in, frame, pdf, why, warnings);
        } catch (const std::exception& failure) {
            *why = QStringLiteral("page %1 of the PDF cannot be printed: %2")
                       .arg(index_ + 1)
                       .arg(QString::fromLocal8Bit(failure.what()));
            return false;
        }
    }

private:
    // The file read again, as it was opened, for a file too large to be kept in memory; null
    // with the reason.
    std::unique_ptr<QPDF> openAgain(QString* why) const
    {
        UniqueFd fd(::open(QFile::encodeName(source_->path).constData(),
                           O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.isOpen()) {
            *why = QStringLiteral("the PDF file cannot be opened again: %1")
                       .arg(systemErrorText(errno));
            return nullptr;
        }
        struct stat status {};
        if (::fstat(fd.get(), &status) != 0 || !(FileIdentity::of(status) == source_->identity)) {
            *why = QStringLiteral("the PDF file has changed since it was opened");
            return nullptr;
        }
        auto in = std::make_unique<QPDF>();
        processOpenFile(*in, source_->path, fd.get());
        return in;
    }

    // The page as a form XObject on a new page: its content, fonts, images and transparency
    // copied as they are, never drawn again.
    bool place(QPDF& in, const PageFrame& frame, QByteArray* pdf, QString* why,
               QStringList* warnings) const
    {
        QPDFPageDocumentHelper pages(in);
        std::vector<QPDFPageObjectHelper> all = pages.getAllPages();
        if (index_ >= static_cast<int>(all.size())) {
            *why = QStringLiteral("page %1 is no longer in the PDF file").arg(index_ + 1);
            return false;
        }
        QPDFPageObjectHelper page = all[static_cast<std::size_t>(index_)];
        QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
        if (annotations.isArray() && annotations.getArrayNItems() > 0) {
            // Annotations print as their appearances, made part of the page.
            pages.flattenAnnotations(an_print);
            page = pages.getAllPages()[static_cast<std::size_t>(index_)];
        }
        if (warnings != nullptr && !paintsAnything(page)) {
            *warnings << QStringLiteral("printed blank: the PDF page draws nothing");
        }
        const QPDFObjectHandle::Rectangle crop =
            page.getCropBox(false, false).getArrayAsRectangle();
        const int rotation = rotationOf(page);
        // Counted before anything is copied: a page over the bound costs its count, not a copy.
        if (in.getObjectCount() > static_cast<std::size_t>(kMaxPdfPageObjects) &&
            reachableObjects(page, kMaxPdfPageObjects + 1) > kMaxPdfPageObjects) {
            *why = QStringLiteral("page %1 of the PDF uses more than the %2 objects a page may")
                       .arg(index_ + 1)
                       .arg(kMaxPdfPageObjects);
            return false;
        }

        QPDF out;
        out.emptyPDF();
        QPDFObjectHandle form = formFor(in, page, out);
        // The form shows the crop box; where it goes is the placing matrix's concern alone.
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(crop));
        form.getDict().removeKey("/Matrix");
        if (const QString problem = overTheBounds(out); !problem.isEmpty()) {
            *why = problem;
            return false;
        }

        const Affine m = pageToPrinted(crop, rotation, sizeMm_, frame);
        const QRectF& clip = frame.printablePt;
        const std::string content =
            "q " + number(clip.x()) + " " + number(frame.pagePt.height() - clip.bottom()) + " " +
            number(clip.width()) + " " + number(clip.height()) + " re W n " + number(m.a) + " " +
            number(m.b) + " " + number(m.c) + " " + number(m.d) + " " + number(m.e) + " " +
            number(m.f) + " cm /Fx0 Do Q\n" + stampContent(frame);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Fx0", form);
        resources.replaceKey("/XObject", xobjects);
        if (!frame.stamp.isEmpty()) {
            // The base font every PDF reader has, in the encoding its Latin letters need.
            QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
            font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
            font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
            font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/Helvetica"));
            font.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
            QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
            fonts.replaceKey("/Stamp", font);
            resources.replaceKey("/Font", fonts);
        }
        QPDFObjectHandle newPage = QPDFObjectHandle::newDictionary();
        newPage.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        newPage.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(
                                            {0, 0, frame.pagePt.width(), frame.pagePt.height()}));
        newPage.replaceKey("/Resources", resources);
        newPage.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, content));
        QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(newPage)),
                                            false);
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(frame.title.toStdString()));
        info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("orvanta-host"));
        out.getTrailer().replaceKey("/Info", out.makeIndirectObject(info));

        QPDFWriter writer(out);
        writer.setOutputMemory();
        // Streams go out as they came in: images keep their filters, nothing is decoded.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        *pdf = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          static_cast<qsizetype>(buffer->getSize()));
        return true;
    }

    // How many indirect objects the page's content, resources and group reach, counted up to
    // limit at the most.
    static int reachableObjects(QPDFPageObjectHelper& page, int limit)
    {
        std::set<QPDFObjGen> seen;
        std::vector<QPDFObjectHandle> waiting;
        for (const char* key : {"/Contents", "/Resources", "/Group"}) {
            waiting.push_back(key == std::string_view("/Resources")
                                  ? page.getAttribute(key, false)
                                  : page.getObjectHandle().getKey(key));
        }
        while (!waiting.empty() && static_cast<int>(seen.size()) < limit) {
            QPDFObjectHandle object = waiting.back();
            waiting.pop_back();
            if (object.isIndirect() && !seen.insert(object.getObjGen()).second) {
                continue;
            }
            if (object.isStream()) {
                object = object.getDict();
            }
            if (object.isArray()) {
                for (const QPDFObjectHandle& item : object.getArrayAsVector()) {
                    waiting.push_back(item);
                }
            } else if (object.isDictionary()) {
                for (const auto& [key, value] : object.getDictAsMap()) {
                    // The page tree and other pages are not part of this page.
                    if (key != "/Parent" && key != "/P") {
                        waiting.push_back(value);
                    }
                }
            }
        }
        return static_cast<int>(seen.size());
    }

    // The page as a form XObject in out. A page with one content stream lends it as it is, still
    // compressed, so that placing never unpacks it; several streams are unpacked and joined,
    // within a bound.
    static QPDFObjectHandle formFor(QPDF& in, QPDFPageObjectHelper& page, QPDF& out)
    {
        // Only indirect objects cross between files; a direct one is made indirect first.
        const auto copy = [&](QPDFObjectHandle object) {
            return out.copyForeignObject(object.isIndirect() ? object
                                                             : in.makeIndirectObject(object));
        };
        QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
        QPDFObjectHandle form;
        if (contents.isStream()) {
            form = copy(contents);
        } else {
            // Several streams make one content when joined; they are unpacked, within a bound.
            std::string joined;
            BoundedCollector collector(&joined);
            const std::vector<QPDFObjectHandle> parts =
                contents.isArray() ? contents.getArrayAsVector() : std::vector<QPDFObjectHandle>();
            for (QPDFObjectHandle part : parts) {
                if (!part.isStream()) {
                    continue;
                }
                const bool read = part.pipeStreamData(&collector, 0, qpdf_dl_generalized, true);
                if (collector.exceeded()) {
                    throw std::length_error("more content than a page may hold");
                }
                if (!read) {
                    throw std::runtime_error("a content stream cannot be unpacked");
                }
                collector.write(reinterpret_cast<const unsigned char*>("\n"), 1);
            }
            form = QPDFObjectHandle::newStream(&out, joined);
        }
        QPDFObjectHandle dict = form.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        dict.replaceKey("/Resources", resources.isDictionary() ? copy(resources)
                                                               : QPDFObjectHandle::newDictionary());
        QPDFObjectHandle group = page.getObjectHandle().getKey("/Group");
        if (group.isDictionary()) {
            dict.replaceKey("/Group", copy(group));
        }
        return form;
    }

    // Why what the page pulls in is more than a page may, or empty.
    QString overTheBounds(QPDF& out) const
    {
        if (out.getObjectCount() > static_cast<std::size_t>(kMaxPdfPageObjects)) {
            return QStringLiteral(
                       "page %1 of the PDF uses %2 objects, more than the %3 a page "
                       "may")
                .arg(index_ + 1)
                .arg(out.getObjectCount())
                .arg(kMaxPdfPageObjects);
        }
        qint64 bytes = 0;
        for (QPDFObjectHandle& object : out.getAllObjects()) {
            if (object.isStream() && object.getDict().getKey("/Length").isInteger()) {
                bytes += object.getDict().getKey("/Length").getIntValue();
            }
        }
        if (bytes > kMaxPdfPageStreamBytes) {
            return QStringLiteral(
                       "page %1 of the PDF holds %2 MiB of streams, more than the %3 "
                       "MiB a page may")
                .arg(index_ + 1)
                .arg(bytes >> 20)
                .arg(kMaxPdfPageStreamBytes >> 20);
        }
        return {};
    }

    std::shared_ptr<const PdfSource> source_;
    int index_;
    QSizeF sizeMm_;
};

}  // namespace

DrawingLoad loadPdfDrawing(const QString& path, int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return DrawingLoad::failed(QStringLiteral("the PDF file cannot be read"));
    }
    auto source = std::make_shared<PdfSource>();
    source->path = path;
    source->identity = FileIdentity::of(status);
    Drawing drawing;
    try {
        auto opened = std::make_unique<QPDF>();
        QPDF& pdf = *opened;
        QByteArray held = processOpenFile(pdf, path, fd);
        if (const int depth = pageTreeDepth(pdf, kMaxPageTreeDepth); depth > kMaxPageTreeDepth) {
            return DrawingLoad::failed(
                QStringLiteral("the PDF's page tree is nested more than %1 deep")
                    .arg(kMaxPageTreeDepth));
        }
        QPDFPageDocumentHelper pages(pdf);
        QPDFPageLabelDocumentHelper labelTree(pdf);
        const bool labelled = labelTree.hasPageLabels();
        QStringList labels;
        int index = 0;
        for (QPDFPageObjectHelper& page : pages.getAllPages()) {
            const QPDFObjectHandle::Rectangle crop =
                page.getCropBox(false, false).getArrayAsRectangle();
            const bool sideways = rotationOf(page) % 180 != 0;
            QSizeF sizeMm((crop.urx - crop.llx) * kMmPerPoint, (crop.ury - crop.lly) * kMmPerPoint);
            if (sideways) {
                sizeMm.transpose();
            }
            if (!(sizeMm.width() > 0.0) || !(sizeMm.height() > 0.0) ||
                !std::isfinite(sizeMm.width()) || !std::isfinite(sizeMm.height())) {
                return DrawingLoad::failed(
                    QStringLiteral("page %1 of the PDF is damaged").arg(index + 1));
            }
            labels.append(labelled ? pageLabel(labelTree, index) : QString());
            Sheet sheet;
            sheet.sizeMm = sizeMm;
            sheet.sizeCode = sheetSizeCode(sizeMm);
            sheet.artwork = std::make_shared<PdfPageArtwork>(source, index, sizeMm);
            drawing.sheets.append(std::move(sheet));
            ++index;
        }
        if (drawing.sheets.isEmpty()) {
            return DrawingLoad::failed(QStringLiteral("the PDF file has no pages"));
        }
        const bool useLabels = labelled && labelsAreUsable(labels);
        for (qsizetype i = 0; i < drawing.sheets.size(); ++i) {
            drawing.sheets[i].name = useLabels ? labels[i] : QStringLiteral("Page %1").arg(i + 1);
        }
        // Read whole into memory, the file stays with the drawing for its pages.
        if (!held.isEmpty()) {
            source->bytes = std::move(held);
            source->opened = std::move(opened);
        }
    } catch (const std::exception& failure) {
        return DrawingLoad::failed(qpdfReason(failure));
    }
    return {std::move(drawing), {}};
}

namespace {

bool recognisesPdf(QByteArrayView head)
{
    return head.contains("%PDF-");
}

DrawingLoad readPdf(const DrawingFile& file)
{
    if (file.size() > kMaxPdfFileBytes) {
        return DrawingLoad::failed(fileTooLarge(kMaxPdfFileBytes));
    }
    return loadPdfDrawing(file.path(), file.descriptor());
}

}  // namespace

const DrawingFormat kPdfFormat{recognisesPdf, readPdf};

}  // namespace orvanta
