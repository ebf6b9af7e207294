#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QLabel;
class QWidget;

// The preferences window: the appearance (light, dark or the desktop's), applied at once to every
// window; the preview's engine and the interface language, both applied at the next launch, with
// the offer to restart at once for the language. Closing the window only hides it.
class ULPreferencesWindowController : public QObject
{
    Q_OBJECT

public:
    explicit ULPreferencesWindowController(QObject *parent = nullptr);
    ~ULPreferencesWindowController() override;

    QWidget *window() const { return m_window; }
    // Refreshes the controls, then shows the window in front.
    void showWindow();
    // Brings the pop-up and the pending note in line with the stored choice.
    void updateControls();
    void setRestartHandler(std::function<void()> handler)
    {
        m_restartHandler = std::move(handler);
    }

    QComboBox *languagePopUp() const { return m_languagePopUp; }
    QLabel *pendingLabel() const { return m_pendingLabel; }
    QComboBox *enginePopUp() const { return m_enginePopUp; }
    QComboBox *appearancePopUp() const { return m_appearancePopUp; }
    // What the web engine costs, under its pop-up.
    QLabel *engineNote() const { return m_engineNote; }
    // Where the backups go, and the last one made on this computer with its size.
    QLabel *backupFolderLabel() const { return m_backupFolderLabel; }
    QLabel *lastBackupLabel() const { return m_lastBackupLabel; }
    QPushButton *chooseBackupFolderButton() const { return m_chooseBackupFolder; }
    // The book's typography set as the writer types, off until chosen.
    QCheckBox *typingTypographyBox() const { return m_typingTypography; }

public Q_SLOTS:
    void changeLanguage();
    void changeEngine();
    void changeAppearance();
    void chooseBackupFolder();
    void useDefaultBackupFolder();
    void changeTypingTypography();

private:
    // The window's rows, built in the order they were drawn in.
    void addPopUps(QWidget *window);
    void addNotes();
    void addBackupControls();
    void addWritingControls();
    QLabel *labelWithFrame(int x, int y, int width, int height);

    QPointer<QWidget> m_window;
    QWidget *m_content = nullptr;
    QComboBox *m_languagePopUp = nullptr;
    QLabel *m_pendingLabel = nullptr;
    QComboBox *m_enginePopUp = nullptr;
    QComboBox *m_appearancePopUp = nullptr;
    QLabel *m_engineNote = nullptr;
    QLabel *m_backupFolderLabel = nullptr;
    QLabel *m_lastBackupLabel = nullptr;
    QPushButton *m_chooseBackupFolder = nullptr;
    QPushButton *m_defaultBackupFolder = nullptr;
    QCheckBox *m_typingTypography = nullptr;
    std::function<void()> m_restartHandler;
};
