#pragma once

#include "settings/FtpStorage.h"
#include "shell/SettingsDialog.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class TFtpTest;
class TIndeterminateProgress;

// The FTP settings: host, port, user, password, remote directory and web address, with a Test
// against the real server before accepting. Works on its own copy of the settings; the caller
// stores them. Closing is refused while a test runs.
class TConfigFtpForm : public TSettingsDialog
{
    Q_OBJECT
public:
    TConfigFtpForm(const TFtpStorage& storage, bool showSynchronize, QWidget* parent = nullptr);
    ~TConfigFtpForm() override; // waits for a running test

    // The settings as accepted by OK.
    const TFtpStorage& Storage() const { return m_storage; }
    bool TestRunning() const;

    QLineEdit* HostEdit = nullptr;
    QLineEdit* PortEdit = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLineEdit* PassEdit = nullptr;
    QLineEdit* DirEdit = nullptr;
    QLineEdit* WebEdit = nullptr;
    QCheckBox* SyncBox = nullptr;
    QPushButton* TestButton = nullptr;
    TIndeterminateProgress* Progress = nullptr;

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Leaving the port box: a number from 1 to 65535 becomes the port; anything else puts the
    // previous port back.
    void ValidatePort();
    // The settings as typed, trimmed.
    TFtpStorage Typed();
    void TestButtonClick();
    void StartTest();
    void TestComplete();
    void EditChange();

    TFtpStorage m_storage;
    std::unique_ptr<TFtpTest> m_test;
    bool m_testing = false;   // from Test to the test's report
    bool m_testAgain = false; // Test pressed while a test ran: the next one follows its report
};

// Shows the dialog on a copy of storage, with the "Synchronize pixshelf files" box when
// synchronize is true. On OK: storage receives the new settings and synchronize the box's
// state; otherwise synchronize becomes false and storage stays. Returns whether OK closed it.
bool ShowFtpSettings(QWidget* parent, TFtpStorage& storage, bool& synchronize);
