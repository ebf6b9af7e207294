#include "ULMainMenu.h"

#include "ULLocalization.h"
#include "ULMenuAction.h"
#include "ULResponderChain.h"
#include "ULSpellChecker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QSet>
#include <QTextEdit>

#include <algorithm>

namespace {

QKeySequence keySequence(const QString &key, unsigned modifiers)
{
    int qtModifiers = 0;
    if (modifiers & ULModifierCtrl)
        qtModifiers |= Qt::CTRL;
    if (modifiers & ULModifierShift)
        qtModifiers |= Qt::SHIFT;
    if (modifiers & ULModifierAlt)
        qtModifiers |= Qt::ALT;
    if (modifiers & ULModifierMeta)
        qtModifiers |= Qt::META;
    const QKeySequence plain(key.toUpper());
    if (plain.isEmpty())
        return QKeySequence();
    return QKeySequence(QKeyCombination::fromCombined(plain[0].toCombined() | qtModifiers));
}

// Lists the open windows at the end of the Window menu, the active one checked.
void refreshWindowList(QMenu *menu, QWidget *window)
{
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        if (item->property("ulWindowListEntry").toBool())
            delete item;
    }
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Popup, Dialog and ToolTip all contain the plain window bit: only the type tells them
        // apart from the windows a writer works in.
        if (w->isVisible() && w->windowType() == Qt::Window && !w->windowTitle().isEmpty())
            windows.append(w);
    }
    if (windows.isEmpty())
        return;
    // A stable order, whichever was raised last: the library, the notebooks by title, then the
    // windows that rank themselves after them (preferences).
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto rank = [](const QWidget *w) {
        const QVariant given = w->property(ULWindowListRankProperty);
        return given.isValid() ? given.toInt() : 1;
    };
    std::stable_sort(windows.begin(), windows.end(), [&](const QWidget *a, const QWidget *b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return collator.compare(a->windowTitle(), b->windowTitle()) < 0;
    });
    QAction *separator = menu->addSeparator();
    separator->setProperty("ulWindowListEntry", true);
    for (QWidget *w : windows) {
        // A title's own "&" is not a mnemonic.
        QAction *entry = menu->addAction(
            w->windowTitle().remove(QStringLiteral("[*]")).replace(u'&', QStringLiteral("&&")));
        entry->setProperty("ulWindowListEntry", true);
        entry->setCheckable(true);
        entry->setChecked(w == window || w->isActiveWindow());
        QPointer<QWidget> target(w);
        QObject::connect(entry, &QAction::triggered, menu, [target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            target->raise();
            target->activateWindow();
        });
    }
}

// Validates a menu's items as it opens; between openings every item stays enabled so that key
// equivalents always reach the chain, which validates them again when they are used.
void attach(QMenu *menu, QWidget *window)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, window] {
        for (QAction *item : menu->actions()) {
            if (!ULActionName(item).isEmpty())
                item->setEnabled(ULResponderChain::validate(window, item));
            // A submenu of choices that nobody in the window answers is of no use.
            if (item->menu() && item->property("ulNeedsAnswer").toBool()) {
                const QList<QAction *> choices = item->menu()->actions();
                item->setEnabled(std::any_of(choices.cbegin(), choices.cend(), [&](QAction *c) {
                    return ULResponderChain::validate(window, c);
                }));
            }
        }
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction *item : menu->actions()) {
            if ((!ULActionName(item).isEmpty() || item->property("ulNeedsAnswer").toBool()) &&
                !item->property("ulAlwaysDisabled").toBool())
                item->setEnabled(true);
        }
    });
    for (QAction *item : menu->actions()) {
        if (ULActionName(item).isEmpty())
            continue;
        QObject::connect(item, &QAction::triggered, window, [item, window] {
            if (!ULResponderChain::send(window, item))
                QApplication::beep();
        });
    }
}

// The digit of the top row's key under a press, whatever the layout prints on it: X and Wayland
// number the keys 1 to 9 and 0 from 10 to 19. Keypad digits are not the top row.
int topRowDigit(const QKeyEvent &key)
{
    if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9 &&
        !(key.modifiers() & Qt::KeypadModifier))
        return key.key() - Qt::Key_0;
    const quint32 code = key.nativeScanCode();
    if (code >= 10 && code <= 19)
        return code == 19 ? 0 : int(code) - 9;
    return -1;
}

// On AZERTY layouts the digits need Shift: Ctrl with the key marked "1" reaches the shortcut map
// as Ctrl+& and Ctrl+Shift+1 as itself, and no item carries either. Such a press, left unclaimed
// by every shortcut, goes to the window's item of Ctrl and that digit.
class DigitShortcuts : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (modifiers != Qt::ControlModifier || key->isAutoRepeat())
            return false;
        const int digit = topRowDigit(*key);
        if (digit < 0)
            return false;
        const QKeySequence wanted(
            QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + digit)));
        if (key->key() == wanted[0].key() && !(key->modifiers() & Qt::ShiftModifier))
            return false; // the shortcut map has had it and nobody wanted it
        QWidget *window = static_cast<QWidget *>(watched)->window();
        for (QAction *item : window->findChildren<QAction *>()) {
            if (item->shortcut() == wanted && item->isEnabled()) {
                item->trigger();
                return true;
            }
        }
        return false;
    }
};

// A dictionary's language in its own words, "Français (Canada)", as language lists show them.
QString languageName(const QString &tag)
{
    const QLocale locale(tag);
    if (locale.language() == QLocale::C)
        return tag;
    QString name = locale.nativeLanguageName();
    if (tag.contains(u'_') || tag.contains(u'-'))
        name += QStringLiteral(" (") + locale.nativeTerritoryName() + u')';
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

// The heading level or find operation of an item, readable both ways that views ask for it.
void setTag(QAction *item, int tag)
{
    item->setProperty("ulTag", tag);
    item->setData(tag);
}

// The keyboard's ways into the menus that GNOME and KDE programs share and the Fusion style
// leaves to the program: F10 opens the first menu of the active window, Alt pressed and
// released alone marks the menu bar (the style hint below), and Shift+F10 or the Menu key opens
// the focused widget's own context menu, as a right click there would.
class KeyboardMenus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers =
            key->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        auto *widget = static_cast<QWidget *>(watched);
        // Only the focused widget's own press: the application's filter sees each event once
        // for every object it is sent to on its way up.
        if (widget != QApplication::focusWidget() && !qobject_cast<QMenuBar *>(widget))
            return false;
        if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
            QMenuBar *bar = widget->window()->findChild<QMenuBar *>(QStringLiteral("MainMenu"),
                                                                    Qt::FindDirectChildrenOnly);
            if (!bar || bar->actions().isEmpty())
                return false;
            bar->setActiveAction(bar->actions().constFirst());
            return true;
        }
        if ((key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
            (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
            if (qobject_cast<QMenu *>(widget) || qobject_cast<QMenuBar *>(widget))
                return false;
            ULSendKeyboardContextMenu(widget);
            return true;
        }
        return false;
    }
};

// Fusion, like the common style, ignores Alt alone; Windows' style and every desktop's
// native one mark the menu bar with it.
class AltKeyNavigationStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Letters that a keyboard of any layout types without a dead key.
bool isMnemonicLetter(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

} // namespace

void ULAssignMnemonics(const QList<QAction *> &items)
{
    QSet<QChar> used;
    QList<QAction *> pending;
    for (QAction *item : items) {
        if (item->isSeparator() || item->text().isEmpty())
            continue;
        const QString text = item->text();
        const qsizetype marked = text.indexOf(u'&');
        if (marked >= 0 && marked + 1 < text.size() && text.at(marked + 1) != u'&')
            used.insert(text.at(marked + 1).toLower());
        else
            pending.append(item);
    }
    for (QAction *item : pending) {
        const QString text = item->text();
        // The first letter of a word first, as the eye looks for it there, then any other.
        qsizetype chosen = -1;
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
                if ((pass == 0 && !wordStart) || !isMnemonicLetter(text.at(i)) ||
                    used.contains(text.at(i).toLower()))
                    continue;
                chosen = i;
                break;
            }
        }
        if (chosen < 0)
            continue;
        used.insert(text.at(chosen).toLower());
        item->setText(text.left(chosen) + u'&' + text.mid(chosen));
    }
}

void ULPopUpAtFocus(QMenu *menu, QWidget *window)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window)
        focus = window;
    menu->popup(ULKeyboardMenuPosition(focus));
}

QPoint ULKeyboardMenuPosition(QWidget *widget)
{
    QPoint local = widget->rect().center();
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        const QRect row = view->visualRect(view->currentIndex());
        if (row.isValid())
            return view->viewport()->mapToGlobal(row.center());
    } else if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        return text->viewport()->mapToGlobal(text->cursorRect().bottomLeft());
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        return plain->viewport()->mapToGlobal(plain->cursorRect().bottomLeft());
    } else if (auto *scroll = qobject_cast<QAbstractScrollArea *>(widget)) {
        return scroll->viewport()->mapToGlobal(scroll->viewport()->rect().center());
    }
    return widget->mapToGlobal(local);
}

void ULSendKeyboardContextMenu(QWidget *widget)
{
    QWidget *target = widget;
    QPoint global = ULKeyboardMenuPosition(widget);
    // A scroll area takes its context menus on its viewport, as a right click reaches them.
    if (auto *scroll = qobject_cast<QAbstractScrollArea *>(widget))
        target = scroll->viewport();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, target->mapFromGlobal(global),
                                global);
    QCoreApplication::sendEvent(target, &menuEvent);
}

QMenu *ULAddSubmenu(QWidget *menu, const QString &title)
{
    auto *submenu = new QMenu(title, menu);
    submenu->setTitle(title);
    if (auto *bar = qobject_cast<QMenuBar *>(menu))
        bar->addMenu(submenu);
    else if (auto *parent = qobject_cast<QMenu *>(menu))
        parent->addMenu(submenu);
    return submenu;
}

QAction *ULAddItem(QMenu *menu, const QString &title, const QByteArray &action, const QString &key,
                   unsigned modifiers)
{
    QAction *item = menu->addAction(title);
    item->setProperty("ulAction", action);
    if (!key.isEmpty())
        item->setShortcut(keySequence(key, modifiers));
    return item;
}

QMenuBar *ULBuildMainMenu(QWidget *window)
{
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MainMenu"));
    const unsigned ctrl = ULModifierCtrl;
    const unsigned ctrlShift = ULModifierCtrl | ULModifierShift;
    const unsigned ctrlAlt = ULModifierCtrl | ULModifierAlt;

    QMenu *file = ULAddSubmenu(bar, ULLocalizedString("Fichier"));
    ULAddItem(file, ULLocalizedString("Nouveau carnet…"), "newProject", QStringLiteral("n"),
              ctrlShift);
    ULAddItem(file, ULLocalizedString("Ouvrir un carnet…"), "openProject", QStringLiteral("o"),
              ctrl);
    file->addSeparator();
    ULAddItem(file, ULLocalizedString("Nouveau chapitre"), "newChapter", QStringLiteral("n"),
              ctrl);
    ULAddItem(file, ULLocalizedString("Nouveau personnage"), "newCharacter");
    ULAddItem(file, ULLocalizedString("Nouveau lieu"), "newPlace");
    ULAddItem(file, ULLocalizedString("Nouvelle fiche"), "newSheet");
    ULAddItem(file, ULLocalizedString("Nouvelle note de recherche"), "newNote");
    file->addSeparator();
    ULAddItem(file, ULLocalizedString("Fermer"), "performClose", QStringLiteral("w"), ctrl);
    ULAddItem(file, ULLocalizedString("Enregistrer"), "saveDocument", QStringLiteral("s"), ctrl);
    file->addSeparator();
    ULAddItem(file, ULLocalizedString("Exporter…"), "exportBook", QStringLiteral("e"), ctrlShift);
    ULAddItem(file, ULLocalizedString("Importer un manuscrit…"), "importManuscript");
    ULAddItem(file, ULLocalizedString("Restaurer une sauvegarde…"), "restoreBackup");
    file->addSeparator();
    ULAddItem(file, ULLocalizedString("Quitter"), "terminate", QStringLiteral("q"), ctrl)
        ->setMenuRole(QAction::NoRole);

    QMenu *edit = ULAddSubmenu(bar, ULLocalizedString("Édition"));
    // The table's entry for "Annuler" is the alerts' "Cancel"; the menu item says "Undo".
    ULAddItem(edit,
              ULLocalization::isEnglish() ? QStringLiteral("Undo") : QStringLiteral("Annuler"),
              "undo", QStringLiteral("z"), ctrl);
    ULAddItem(edit, ULLocalizedString("Rétablir"), "redo", QStringLiteral("z"), ctrlShift);
    edit->addSeparator();
    ULAddItem(edit, ULLocalizedString("Couper"), "cut", QStringLiteral("x"), ctrl);
    ULAddItem(edit, ULLocalizedString("Copier"), "copy", QStringLiteral("c"), ctrl);
    ULAddItem(edit, ULLocalizedString("Coller"), "paste", QStringLiteral("v"), ctrl);
    ULAddItem(edit, ULLocalizedString("Tout sélectionner"), "selectAll", QStringLiteral("a"),
              ctrl);
    edit->addSeparator();
    QMenu *find = ULAddSubmenu(edit, ULLocalizedString("Rechercher"));
    const struct
    {
        const char *title;
        const char *key;
        unsigned modifiers;
        int tag;
    } findItems[] = {
        {"Rechercher…", "f", ctrl, 1},
        {"Rechercher et remplacer…", "f", ctrlAlt, 12},
        {"Suivant", "g", ctrl, 2},
        {"Précédent", "g", ctrlShift, 3},
        {"Rechercher la sélection", "e", ctrl, 7},
    };
    for (const auto &f : findItems) {
        setTag(ULAddItem(find, ULLocalizedString(f.title), "performFindPanelAction",
                         QString::fromLatin1(f.key), f.modifiers),
               f.tag);
    }
    ULAddItem(edit, ULLocalizedString("Rechercher dans le carnet…"), "findInNotebook",
              QStringLiteral("f"), ctrlShift);
    QMenu *spelling = ULAddSubmenu(edit, ULLocalizedString("Orthographe"));
    ULAddItem(spelling, ULLocalizedString("Vérifier le document maintenant"), "checkSpelling",
              QStringLiteral(";"), ctrl);
    ULAddItem(spelling, ULLocalizedString("Vérifier l'orthographe lors de la frappe"),
              "toggleContinuousSpellChecking")
        ->setCheckable(true);
    edit->addSeparator();
    ULAddItem(edit, ULLocalizedString("Préférences…"), "showPreferences", QStringLiteral(","),
              ctrl)
        ->setMenuRole(QAction::NoRole);

    QMenu *format = ULAddSubmenu(bar, ULLocalizedString("Format"));
    ULAddItem(format, ULLocalizedString("Gras"), "formatBold", QStringLiteral("b"), ctrl);
    ULAddItem(format, ULLocalizedString("Italique"), "formatItalic", QStringLiteral("i"), ctrl);
    ULAddItem(format, ULLocalizedString("Barré"), "formatStrikethrough");
    format->addSeparator();
    for (int level = 1; level <= 3; ++level) {
        setTag(ULAddItem(format,
                         ULLocalizedString(level == 1   ? "Titre 1"
                                           : level == 2 ? "Titre 2"
                                                        : "Titre 3"),
                         "formatHeading", QString::number(level), ctrl),
               level);
    }
    format->addSeparator();
    ULAddItem(format, ULLocalizedString("Citation"), "formatQuote", QStringLiteral("'"), ctrl);
    ULAddItem(format, ULLocalizedString("Liste à puces"), "formatBulletList");
    ULAddItem(format, ULLocalizedString("Liste numérotée"), "formatNumberedList");
    ULAddItem(format, ULLocalizedString("Séparateur de scène"), "formatSeparator");
    ULAddItem(format, ULLocalizedString("Lien"), "formatLink", QStringLiteral("k"), ctrl);
    format->addSeparator();
    ULAddItem(format, ULLocalizedString("Afficher l'aperçu"), "togglePreview", QStringLiteral("p"),
              ctrlAlt)
        ->setCheckable(true);

    QMenu *view = ULAddSubmenu(bar, ULLocalizedString("Affichage"));
    QAction *focusMode =
        ULAddItem(view, ULLocalizedString("Mode concentration"), "toggleFocusMode");
    focusMode->setShortcut(QKeySequence(Qt::Key_F11));
    focusMode->setCheckable(true);
    // Focus mode folds the menu bar away without hiding it, so these keys still reach the page.
    ULAddItem(view, ULLocalizedString("Défilement machine à écrire"), "toggleTypewriterScrolling",
              QStringLiteral("t"), ctrlShift)
        ->setCheckable(true);
    ULAddItem(view, ULLocalizedString("Estomper les autres paragraphes"),
              "toggleDimOtherParagraphs", QStringLiteral("d"), ctrlShift)
        ->setCheckable(true);
    view->addSeparator();
    // Ctrl+Alt+P is Format's preview already.
    ULAddItem(view, ULLocalizedString("Plan"), "toggleOutline", QStringLiteral("p"), ctrlShift)
        ->setCheckable(true);
    view->addSeparator();
    // Ctrl and "=" too: on many layouts "+" needs Shift, and "=" is the same key without it.
    // The keypad's plus and minus reach these as well: the shortcut map tries them without
    // the keypad's mark.
    ULAddItem(view, ULLocalizedString("Agrandir le texte"), "increaseTextSize")
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ULAddItem(view, ULLocalizedString("Réduire le texte"), "decreaseTextSize", QStringLiteral("-"),
              ctrl);
    // Ctrl+0 on a layout whose top row needs Shift for its digits comes through DigitShortcuts.
    ULAddItem(view, ULLocalizedString("Taille normale"), "resetTextSize", QStringLiteral("0"),
              ctrl);

    QMenu *notebook = ULAddSubmenu(bar, ULLocalizedString("Carnet"));
    ULAddItem(notebook, ULLocalizedString("Renommer"), "renameSelectedItem");
    ULAddItem(notebook, ULLocalizedString("Afficher dans le gestionnaire de fichiers"),
              "showInFileManager", QStringLiteral("r"), ctrlShift);
    notebook->addSeparator();
    // Delete in the sidebar, not here: in the text it deletes characters.
    ULAddItem(notebook, ULLocalizedString("Mettre à la corbeille"), "trashSelectedItem");
    notebook->addSeparator();
    ULAddItem(notebook, ULLocalizedString("Historique de la page…"), "showPageHistory",
              QStringLiteral("h"), ctrlAlt);
    ULAddItem(notebook, ULLocalizedString("Pages supprimées…"), "showDeletedPages");
    notebook->addSeparator();
    ULAddItem(notebook, ULLocalizedString("Objectifs…"), "editWritingGoals", QStringLiteral("o"),
              ctrlAlt);
    ULAddItem(notebook, ULLocalizedString("Statistiques…"), "showStatistics", QStringLiteral("s"),
              ctrlAlt);
    ULAddItem(notebook, ULLocalizedString("Modifier les statuts…"), "editStatuses");
    notebook->addSeparator();
    ULAddItem(notebook, ULLocalizedString("Sauvegarder une copie…"), "backUpNotebook");
    notebook->addSeparator();
    QMenu *textLanguage = ULAddSubmenu(notebook, ULLocalizedString("Langue du texte"));
    textLanguage->menuAction()->setProperty("ulNeedsAnswer", true);
    // A submenu's item triggers nothing by itself: its key opens the list of languages where
    // the writer is, to be chosen with the arrows.
    textLanguage->menuAction()->setShortcut(keySequence(QStringLiteral("u"), ctrlAlt));
    QObject::connect(textLanguage->menuAction(), &QAction::triggered, textLanguage,
                     [textLanguage, window] { ULPopUpAtFocus(textLanguage, window); });
    for (const QString &tag : ULSpellChecker::installedLanguages()) {
        QAction *item = ULAddItem(textLanguage, languageName(tag), "chooseTextLanguage");
        item->setCheckable(true);
        item->setProperty("ulLanguage", tag);
    }

    // Hard-wrapped pages from another editor read as one paragraph when joined.
    QMenu *lineBreaks = ULAddSubmenu(notebook, ULLocalizedString("Retours à la ligne"));
    lineBreaks->menuAction()->setProperty("ulNeedsAnswer", true);
    const std::pair<const char *, const char *> breaks[] = {{"Gardés", "gardés"},
                                                            {"Joints", "joints"}};
    for (const auto &[title, value] : breaks) {
        QAction *item = ULAddItem(lineBreaks, ULLocalizedString(title), "chooseLineBreaks");
        item->setCheckable(true);
        item->setProperty("ulLineBreaks", QString::fromUtf8(value));
    }

    QMenu *windowMenu = ULAddSubmenu(bar, ULLocalizedString("Fenêtre"));
    ULAddItem(windowMenu, ULLocalizedString("Réduire"), "minimize", QStringLiteral("m"), ctrl);
    ULAddItem(windowMenu, ULLocalizedString("Agrandir"), "performZoom");
    // No key: F11 is focus mode's, which is full screen too.
    ULAddItem(windowMenu, ULLocalizedString("Plein écran"), "toggleFullScreen")
        ->setCheckable(true);
    windowMenu->addSeparator();
    ULAddItem(windowMenu, ULLocalizedString("Bibliothèque des carnets"), "showLibrary",
              QStringLiteral("l"), ctrlShift);
    QObject::connect(windowMenu, &QMenu::aboutToShow, windowMenu,
                     [windowMenu, window] { refreshWindowList(windowMenu, window); });

    QMenu *help = ULAddSubmenu(bar, ULLocalizedString("Aide"));
    ULAddItem(help, ULLocalizedString("Raccourcis clavier"), "showKeyboardShortcuts")
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Question));
    help->addSeparator();
    ULAddItem(help, ULLocalizedString("À propos d'Umberleaf"), "showAbout")
        ->setMenuRole(QAction::NoRole);

    const QList<QMenu *> menus = {file,     edit,         find,       spelling,   format, view,
                                  notebook, textLanguage, lineBreaks, windowMenu, help};
    for (QMenu *menu : menus) {
        attach(menu, window);
        ULAssignMnemonics(menu->actions());
    }
    ULAssignMnemonics(bar->actions());
    ULInstallAltKeyNavigation(bar);
    return bar;
}

void ULInstallMainMenu(QWidget *window)
{
    if (!window || window->property("ulHasMainMenu").toBool())
        return;
    window->setProperty("ulHasMainMenu", true);
    static DigitShortcuts *digits = [] {
        auto *filter = new DigitShortcuts(qApp);
        qApp->installEventFilter(filter);
        qApp->installEventFilter(new KeyboardMenus(qApp));
        return filter;
    }();
    Q_UNUSED(digits);
    new ULWindowResponder(window);
    QMenuBar *bar = ULBuildMainMenu(window);
    if (auto *main = qobject_cast<QMainWindow *>(window))
        main->setMenuBar(bar);
    else if (window->layout())
        window->layout()->setMenuBar(bar);
    else
        bar->setParent(window);
}

void ULInstallAltKeyNavigation(QMenuBar *bar)
{
    // The menu bar alone takes the proxy, so the application's style and palette stay as the
    // theme set them; the menu bar asks its own style whether Alt alone marks it.
    static QPointer<AltKeyNavigationStyle> style;
    if (!style) {
        style = new AltKeyNavigationStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    bar->setStyle(style);
}
