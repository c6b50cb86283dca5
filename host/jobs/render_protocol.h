// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

#include "model/drawing_summary.h"
#include "model/paper.h"
#include "model/unnamed_units.h"

// What the host and its renderer processes say to each other over their socket: frames of a
// fixed header (magic, version, kind, job number, payload length) and a payload of fields, each
// a fixed-width number or a length-prefixed run of bytes. Both sides check every length and
// value they read, so that a broken or lying peer costs one refused job, never the reader.

namespace orvanta::jobs {

inline constexpr quint32 kFrameMagic = 0x5256524f;  // "ORVR"
inline constexpr quint16 kProtocolVersion = 5;
// The most folders one renderer may be bound to read beneath.
inline constexpr int kMaxReadableFolders = 256;

// Where a renderer reading this drawing may read, as the host and the renderer both take it: the
// folders the request names (its run's), else the folder the drawing is named in. Asked of the
// path alone, never of the disk.
QStringList foldersToRead(const QString& path, const QStringList& readable);
inline constexpr int kHeaderBytes = 16;
// A page, a drawing's sheet list or a bound PDF set: at most this many bytes in one frame.
inline constexpr qint64 kMaxPayloadBytes = qint64(1) << 30;
// What a reply may say of one drawing.
inline constexpr int kMaxSheets = 1 << 20;
inline constexpr int kMaxTextBytes = 64 * 1024;
// A sheet's side: beyond any drawing (a million kilometres), far short of what arithmetic on
// it overflows.
inline constexpr double kMaxSheetMm = 1e12;
// What a page may say could not be drawn on it.
inline constexpr int kMaxWarnings = 64;

enum class Kind : quint16 {
    Load = 1,    // host: read a drawing
    Draw = 2,    // host: draw one sheet as a one-page PDF
    Bind = 3,    // host: bind pages into one PDF set
    Forget = 4,  // host: a document closed; drop its drawing (no reply)
    Loaded = 101,
    Page = 102,
    Failed = 103,
};

struct FrameHeader {
    Kind kind = Kind::Failed;
    quint32 job = 0;
    quint32 length = 0;
};

QByteArray encodeHeader(Kind kind, quint32 job, qsizetype length);
// The header of a frame, or nullopt with the reason when the bytes are not one of ours.
std::optional<FrameHeader> decodeHeader(const char* bytes, QString* why);

// Where a document's drawing is held: the key the host gave it, the file, the file as it was
// read, and how it was read.
struct DocumentRef {
    quint64 key = 0;
    QString path;
    FileStamp stamp;
    UnnamedUnits units = UnnamedUnits::ByDrawing;
    // The folders a renderer reading it may read beneath, its own among them: those of the
    // run it is printed in, so that one renderer reads the run's drawings; empty for its own.
    QStringList readable{};
};

struct LoadRequest {
    quint64 key = 0;
    QString path;
    UnnamedUnits units = UnnamedUnits::ByDrawing;
    QStringList readable{};  // as DocumentRef's
};
struct DrawRequest {
    DocumentRef document;
    qint32 sheet = 0;  // 0-based
    QString documentTitle;
    PageSetup setup;
    QString stamp;  // the line the page carries in its corner; empty for none
};
struct BindPage {
    QString sheetName;
    QByteArray pdf;
};
struct BindRequest {
    QString title;
    QList<BindPage> pages;
};
struct ForgetRequest {
    quint64 key = 0;
};

struct LoadedReply {
    FileStamp stamp;
    DrawingSummary drawing;
};
struct PageReply {
    QByteArray pdf;
    QStringList warnings;  // what the page leaves out or shows blank, in words
};
// Why the renderer could not do a job, as it says so: the kind decides what the host does with
// the renderer (one that ran out of memory, or could not set up its limits, is ended and
// replaced); the words are only for people, never matched.
enum class FailureKind : quint16 {
    Refused = 1,      // the drawing or the request cannot be done; the renderer is sound
    OutOfMemory = 2,  // the renderer's heap is spent: it is ended
    CannotStart = 3,  // sent as it starts, for no job: it cannot work under its limits
};
// The job number of a failure that answers whatever job is in progress, or none.
inline constexpr quint32 kJobInProgress = 0xffffffff;
struct FailedReply {
    FailureKind kind = FailureKind::Refused;
    QString why;
};

QByteArray encode(const LoadRequest& request);
QByteArray encode(const DrawRequest& request);
QByteArray encode(const BindRequest& request);
QByteArray encode(const ForgetRequest& request);
QByteArray encode(const LoadedReply& reply);
QByteArray encode(const PageReply& reply);
QByteArray encode(const FailedReply& reply);

// Each nullopt when the payload is not a whole, well-formed message of its kind.
std::optional<LoadRequest> decodeLoadRequest(const QByteArray& payload);
std::optional<DrawRequest> decodeDrawRequest(const QByteArray& payload);
std::optional<BindRequest> decodeBindRequest(const QByteArray& payload);
std::optional<ForgetRequest> decodeForgetRequest(const QByteArray& payload);
std::optional<LoadedReply> decodeLoadedReply(const QByteArray& payload);
// The page is taken out of the payload in place, so that a page of hundreds of megabytes is
// held once.
std::optional<PageReply> decodePageReply(QByteArray payload);
std::optional<FailedReply> decodeFailedReply(const QByteArray& payload);

// A whole frame: header and payload.
QByteArray frame(Kind kind, quint32 job, const QByteArray& payload);

}  // namespace orvanta::jobs
