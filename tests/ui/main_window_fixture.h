// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "support/memory_settings_store.h"
#include "ui/directory_search_form.h"
#include "ui/info_windows.h"
#include "ui/message_box.h"

namespace quillset::fakes {

// Keeps the texts instead of showing them.
class RecordingMessageBox : public ui::MessageBox {
public:
    QStringList shown;
    std::function<void(const QString&)> onShow;
    void show(const QString& text) override
    {
        shown << text;
        if (onShow) {
            onShow(text);
        }
    }
};

// A fresh main window per test, over an in-memory settings store, with drives, printers and a
// host of the test's choosing.
class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    MemorySettingsStore store;
    QStringList storeFailures;
    SizeSettings sizeSettings{store, [this](const QString& m) { storeFailures << m; }};
    RecordingMessageBox messages;
    // Drives of the test's choosing; the current folder is the process's.
    class Drives : public platform::DriveService {
    public:
        QList<platform::Drive> list;
        QList<platform::Drive> drives() const override { return list; }
        QString currentFolder() const override { return QDir::currentPath(); }
        QString rootOf(const QString& path) const override
        {
            QString root = QStringLiteral("/");
            for (const platform::Drive& drive : list) {
                if (path.startsWith(drive.rootPath) && drive.rootPath.size() > root.size()) {
                    root = drive.rootPath;
                }
            }
            return root;
        }
    } drives;
    QStringList printers;
    HostObtainer obtainHost = [] { return std::shared_ptr<HostApplication>(); };
    platform::EmptyRegistry registry;
    platform::QtFileSearch files;
    platform::QtProcessStarter processes;
    std::unique_ptr<ui::InfoWindows> infoWindows = std::make_unique<ui::InfoWindows>(
        ui::AboutForm::Services{registry, files, processes, messages});
    int programEnded = 0;
    // The print list file the user would choose: to open, or with save, to save to.
    std::function<QString(bool save)> listFileChosen = [](bool) { return QString(); };
    // The sheets the user would choose of those listed.
    std::function<std::optional<QStringList>(const QStringList&, const QStringList&)> chooseSheets =
        [](const QStringList&, const QStringList&) { return std::optional<QStringList>(); };
    std::unique_ptr<ui::DirectorySearchForm> window;

    void createWindow()
    {
        window = std::make_unique<ui::DirectorySearchForm>(ui::MainWindowServices{
            sizeSettings,
            messages,
            drives,
            [this] { return printers; },
            [this] { return obtainHost(); },
            *infoWindows,
            [this] { ++programEnded; },
            {},
            [this](bool save) { return listFileChosen(save); },
            [this](const QStringList& sheets, const QStringList& chosen) {
                return chooseSheets(sheets, chosen);
            },
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        // Every test leaves no window of its own behind.
        const QWidgetList windows = QApplication::topLevelWidgets();
        EXPECT_TRUE(std::none_of(windows.cbegin(), windows.cend(),
                                 [](QWidget* w) { return w->isVisible(); }));
    }

    template <typename T>
    T* control(const QString& name) const
    {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
};

}  // namespace quillset::fakes
