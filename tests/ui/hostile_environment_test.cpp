// SPDX-License-Identifier: Apache-2.0
// The main window when the folder, the start folder or the message is not what it expects:
// names that are not UTF-8, a start folder that is gone, a summary longer than any screen.
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include <unistd.h>

#include "main_window_fixture.h"
#include "ui/directory_list.h"
#include "ui/drawing_file_list.h"

namespace quillset {
namespace {

class HostileEnvironment : public fakes::MainWindowTest {
protected:
    void TearDown() override
    {
        fakes::MainWindowTest::TearDown();
        // Names that are not text cannot be removed through QDir; rm takes any bytes.
        QProcess::execute("rm", {"-rf", "--", dir.path()});
    }
};

// Creates an empty file or folder whose name is the given bytes, not text.
void createRaw(const QString& folder, const QByteArray& name, bool asFolder)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    if (asFolder) {
        ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
    } else {
        FILE* file = std::fopen(path.constData(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
}

TEST_F(HostileEnvironment, NamesThatAreNotUtf8AreCountedNotDroppedSilently)
{
    createWindow();
    createRaw(dir.path(), "caf\xe9.drw", false);  // Latin-1
    createRaw(dir.path(), "B\xe4ume.ORVDRW", false);
    createRaw(dir.path(), "d\xe9p\xf4t", true);
    createRaw(dir.path(), "notes\xe9.txt", false);  // not a drawing: the file list never shows it
    createRaw(dir.path(), "plain.drw", false);

    ASSERT_TRUE(control<ui::DirectoryList>("DirList")->setPath(dir.path()));

    const auto* files = control<ui::DrawingFileList>("FileList");
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->item(0)->text(), "plain.drw");
    EXPECT_EQ(messages.shown,
              QStringList{"2 drawings and 1 folder in " + dir.path() +
                          " could not be listed: their names are not UTF-8 text, and such a name "
                          "cannot be handed to Orvanta. Rename them to print them."});
}

TEST_F(HostileEnvironment, WhatTheStartFolderHoldsIsToldOnceTheWindowIsUp)
{
    createRaw(dir.path(), "caf\xe9.drw", false);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    bool windowWasUp = false;
    messages.onShow = [&](const QString&) { windowWasUp = window && window->isVisible(); };

    createWindow();
    QDir::setCurrent(before);
    QTRY_COMPARE(messages.shown.size(), 1);
    EXPECT_TRUE(windowWasUp);
    EXPECT_TRUE(messages.shown.front().startsWith("1 drawing in " + dir.path()));
}

TEST_F(HostileEnvironment, AStartFolderThatIsGoneFallsBackToHomeAndSaysSoOnce)
{
    const QString gone = dir.filePath("gone");
    ASSERT_TRUE(QDir().mkdir(gone));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(gone));
    ASSERT_TRUE(QDir().rmdir(gone));

    createWindow();
    QCoreApplication::processEvents();
    QDir::setCurrent(before);

    EXPECT_EQ(control<ui::DirectoryList>("DirList")->path(), QDir::homePath());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown.front().startsWith("Cannot open the folder Quillset was started in"))
        << messages.shown.front().toStdString();
    EXPECT_TRUE(messages.shown.front().endsWith("your home folder is shown instead."));
}

TEST(QtMessageBoxTest, ALongSummaryFitsTheScreenAndKeepsEveryLineInItsDetails)
{
    QStringList lines{"These files were not printed:"};
    for (int i = 1; i <= 300; ++i) {
        lines << QStringLiteral("/drawings/broken-%1.drw: could not be loaded").arg(i);
    }
    const QString text = lines.join(u'\n');

    QString shownText;
    QString details;
    QSize size;
    // The box is modal: look at it and close it with a key once it is up.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Quillset");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        shownText = box->text();
        details = box->detailedText();
        size = box->sizeHint();
        QTest::keyClick(box, Qt::Key_Return);
    });
    ui::QtMessageBox().show(text);

    EXPECT_TRUE(shownText.startsWith("These files were not printed:\n/drawings/broken-1.drw"));
    EXPECT_TRUE(shownText.contains("289 more lines")) << shownText.toStdString();
    EXPECT_EQ(details, text);
    EXPECT_LT(size.height(), 600);
}

}  // namespace
}  // namespace quillset
