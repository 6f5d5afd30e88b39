/*
 * Tests the Language menu: its entries, its check mark, and the message box and restart that
 * follow a choice. The fixture makes German the system language and replaces the restart with a
 * counter, so the process keeps running. buildMenu() shows a window and creates its menu;
 * triggering an action then opens a modal box, which a ModalAnswerer created beforehand answers.
 * Afterwards the tests compare the stored language, the checked entry, the window's visibility and
 * the restart count.
 */
#include "iqlanguageswitch.h"
#include "iqlanguagetable.h"
#include "iqsettings.h"
#include "modalanswerer.h"
#include "settingsfixture.h"
#include "translationtestsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// QLocale::Language values in ascending order, the same numbers that the actions carry and the
// settings store; 85 is French and 94 is German.
const int menuOrder[] = {14, 58, 68, 72, 75, 85, 94, 96, 119, 120, 209, 231, 239, 270, 275, 298};

// Fresh settings, a German system and a restart that only counts; all restored afterwards.
class LanguageSwitch : public testutil::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_locale = QLocale();
        // With a stored language of 0 the menu follows the system language, so that language has
        // to be fixed for the tests.
        QLocale::setDefault(QLocale(QLocale::German));
        setRestartFunction([this] {
            ++restarts;
            // Recorded at the moment of the restart, because a look at the window afterwards could
            // not tell whether it closed before or after.
            windowShownAtRestart = window->isVisible();
        });
    }

    void TearDown() override
    {
        // The installed function captures this fixture and must be gone before the fixture is
        // destroyed.
        setRestartFunction(nullptr);
        QLocale::setDefault(m_locale);
        SettingsTest::TearDown();
    }

    // Shows the window and builds its Language menu.
    QMenu *buildMenu()
    {
        window->show();
        menu.reset(createLanguageMenu(window.get(), &group));
        return menu.get();
    }

    // Returns null for a language that the menu lacks. The tests dereference the result directly,
    // so they may ask only for listed languages.
    QAction *actionFor(int language) const
    {
        for (QAction *action : menu->actions()) {
            if (action->data().toInt() == language)
                return action;
        }
        return nullptr;
    }

    // Returns a list instead of one value, so that no check mark and two check marks both show up
    // as errors.
    QList<int> checkedLanguages() const
    {
        QList<int> checked;
        for (const QAction *action : menu->actions()) {
            if (action->isChecked())
                checked.append(action->data().toInt());
        }
        return checked;
    }

    // The language stored on disk, read through a reopened store.
    static int storedLanguage()
    {
        IQSettings::reopen();
        return IQSettings::instance()->language();
    }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The menu has no parent, so this pointer owns it. The action group belongs to the window and
    // is not deleted here.
    std::unique_ptr<QMenu> menu;
    QActionGroup *group = nullptr;
    int restarts = 0;
    // Starts as true, so the check after OK passes only if the restart function ran and saw the
    // window hidden.
    bool windowShownAtRestart = true;

private:
    QLocale m_locale;
};

TEST_F(LanguageSwitch, MenuListsTheTableInValueOrder)
{
    buildMenu();
    EXPECT_EQ(menu->title(), QStringLiteral("Language"));
    EXPECT_EQ(menu->parent(), nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->parent(), window.get());
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(group->actions(), menu->actions());

    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), int(std::size(menuOrder)));
    for (int i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(menuOrder[i]);
        EXPECT_EQ(actions[i]->data().typeId(), QMetaType::Int);
        EXPECT_EQ(actions[i]->data().toInt(), menuOrder[i]);
        EXPECT_EQ(actions[i]->text(), languageNativeName(QLocale::Language(menuOrder[i])));
        EXPECT_TRUE(actions[i]->isCheckable());
    }
}

TEST_F(LanguageSwitch, MenuChecksTheInterfaceLanguage)
{
    // A stored 298 wins over the German system, while a stored 0 falls back to it. Korean is not
    // in the menu, so neither as stored nor as system language does it check an entry.
    const struct
    {
        int stored;
        QLocale::Language system;
        QList<int> checked;
    } cases[] = {
        {0, QLocale::German, {94}},
        {298, QLocale::German, {298}},
        {0, QLocale::Korean, {}},
        {int(QLocale::Korean), QLocale::German, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // The setting and the locale are in place before the menu is built, since the check mark
        // is compared right after that.
        IQSettings::instance()->setLanguage(c.stored);
        QLocale::setDefault(QLocale(c.system));
        buildMenu();
        EXPECT_EQ(checkedLanguages(), c.checked);
    }
}

// OK stores the language, closes the windows and only then restarts; Cancel, or closing the
// box, stores it for the next start and restarts nothing.
TEST_F(LanguageSwitch, AnswerDecidesTheRestart)
{
    const struct
    {
        const char *name;
        std::function<void(QMessageBox *)> answer;
        bool restarts;
    } cases[] = {
        {"OK", [](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); }, true},
        {"Cancel", [](QMessageBox *box) { box->button(QMessageBox::Cancel)->click(); }, false},
        {"closed", [](QMessageBox *box) { box->reject(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Back to 0 in each round, or the French stored by the previous round would hide a failure
        // to store it again.
        IQSettings::instance()->setLanguage(0);
        // Also shows the window again, which the OK case has closed.
        buildMenu();
        restarts = 0;
        QString title;
        QString text;
        testutil::ModalAnswerer answerer([&](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->parentWidget(), window.get());
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
            EXPECT_EQ(static_cast<QAbstractButton *>(box->defaultButton()), box->button(QMessageBox::Ok));
            title = box->windowTitle();
            text = box->text();
            c.answer(box);
        });
        actionFor(QLocale::French)->trigger();

        EXPECT_EQ(answerer.answeredCount(), 1);
        EXPECT_EQ(title, QGuiApplication::applicationDisplayName());
        EXPECT_EQ(text,
                  QStringLiteral("The language is switched successfully, please restart your application."));
        EXPECT_EQ(restarts, c.restarts ? 1 : 0);
        EXPECT_EQ(window->isVisible(), !c.restarts);
        if (c.restarts)
            EXPECT_FALSE(windowShownAtRestart);
        // The check mark moves to French even after Cancel, because the choice is kept for the
        // next start.
        EXPECT_EQ(checkedLanguages(), QList<int>{85});
        EXPECT_EQ(storedLanguage(), int(QLocale::French));
    }
}

TEST_F(LanguageSwitch, ChoosingTheCurrentLanguageStillStoresIt)
{
    buildMenu();
    ASSERT_EQ(checkedLanguages(), QList<int>{94});
    testutil::ModalAnswerer answerer(
        [](QWidget *widget) { static_cast<QMessageBox *>(widget)->button(QMessageBox::Cancel)->click(); });
    // The checked action of an exclusive group emits triggered but not toggled, since its state
    // does not change. The language must be stored here although German was checked only because
    // of the system language.
    actionFor(QLocale::German)->trigger();
    EXPECT_EQ(answerer.answeredCount(), 1);
    EXPECT_EQ(storedLanguage(), int(QLocale::German));
    EXPECT_EQ(restarts, 0);
}

// The menu and the message translate in the main window's context.
TEST_F(LanguageSwitch, TextsComeFromTheMainWindowTranslation)
{
    IQSettings::instance()->setLanguage(QLocale::German);
    // Installed before the menu is built and kept until the message box has been shown, because
    // both texts are translated when they are created.
    translationtest::ScopedTranslators translators;
    buildMenu();
    EXPECT_EQ(menu->title(), QStringLiteral("Sprache"));
    QString text;
    testutil::ModalAnswerer answerer([&](QWidget *widget) {
        auto *box = static_cast<QMessageBox *>(widget);
        text = box->text();
        box->button(QMessageBox::Cancel)->click();
    });
    actionFor(QLocale::Italian)->trigger();
    EXPECT_EQ(text, QStringLiteral("Die Sprache wurde umgestellt. Bitte starten Sie die Anwendung neu."));
}

} // namespace
