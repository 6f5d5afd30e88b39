/*
 * Gives translation tests two things to compare: .ts sources parsed into records, and the texts of
 * a live widget tree flattened into strings. tsPath builds the path that readTs parses, and
 * languageSuffixes supplies the suffixes for it. screenTexts hands the root and its showing
 * descendants to addWidget, which passes menus and actions on to addActions; the entries all take
 * their form in addText. ScopedTranslators keeps translators installed on the application while it
 * lives, so what widgets translate meanwhile depends on it.
 */
#include "translationtestsupport.h"

#include "iqtranslations.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace translationtest {

QStringList languageSuffixes()
{
    return {QStringLiteral("ae"), QStringLiteral("cn"), QStringLiteral("da"), QStringLiteral("du"),
            QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("gr"),
            QStringLiteral("it"), QStringLiteral("jp"), QStringLiteral("no"), QStringLiteral("pr"),
            QStringLiteral("ru"), QStringLiteral("sp"), QStringLiteral("sw"), QStringLiteral("tk")};
}

QString tsPath(const QString &kind, const QString &suffix)
{
    return QStringLiteral(GLOSSMERE_TRANSLATIONS_DIR "/%1_%2.ts").arg(kind, suffix);
}

QList<TsMessage> readTs(const QString &path)
{
    QList<TsMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    TsMessage message;
    // A record is appended when its translation element arrives, so source has to come before
    // translation, and a message without a translation yields nothing. The context stays in force
    // until the next name element replaces it.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            message = TsMessage{context, QString(), QString(), false};
        } else if (name == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The attribute has to be read first, because readElementText moves the reader on to
            // the end tag.
            message.unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            message.translation = xml.readElementText();
            messages.append(message);
        }
    }
    // atEnd also turns true on an XML error, so broken input ends the loop and is noticed only
    // here. A child element inside a text that readElementText reads counts as such an error. The
    // messages gathered so far are still returned.
    if (xml.hasError())
        ADD_FAILURE() << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

namespace {

void addText(QStringList &texts, const QObject *object, const QString &text)
{
    // Empty texts leave no entry. The three values go into one arg call, so a "%1" inside a text
    // is kept as it is and not taken for a placeholder.
    if (!text.isEmpty())
        texts.append(
            QStringLiteral("%1 %2: %3")
                .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName(), text));
}

void addActions(QStringList &texts, const QList<QAction *> &actions)
{
    for (const QAction *action : actions) {
        addText(texts, action, action->text());
        // Without a tool tip of its own, QAction returns its text with the mnemonic marks
        // stripped: "Open" passes as the same text, while "&Open" gives a second entry "Open".
        if (action->toolTip() != action->text())
            addText(texts, action, action->toolTip());
        if (const QMenu *menu = action->menu()) {
            addText(texts, menu, menu->title());
            // Submenus hang on actions, so the recursion reaches them at any depth.
            addActions(texts, menu->actions());
        }
    }
}

void addWidget(QStringList &texts, const QWidget *widget)
{
    // A title set on an embedded widget is not on screen, so it counts for windows only.
    if (widget->isWindow())
        addText(texts, widget, widget->windowTitle());
    addText(texts, widget, widget->toolTip());
    addText(texts, widget, widget->statusTip());
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        addText(texts, widget, label->text());
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        addText(texts, widget, button->text());
    if (const auto *tool = qobject_cast<const QToolButton *>(widget)) {
        if (const QMenu *menu = tool->menu()) {
            addText(texts, menu, menu->title());
            addActions(texts, menu->actions());
        }
    }
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
        addText(texts, widget, edit->text());
        addText(texts, widget, edit->placeholderText());
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        for (int i = 0; i < combo->count(); ++i)
            addText(texts, widget, combo->itemText(i));
    }
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        addText(texts, widget, group->title());
    if (const auto *tabs = qobject_cast<const QTabWidget *>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            addText(texts, widget, tabs->tabText(i));
    }
    if (const auto *menu = qobject_cast<const QMenu *>(widget))
        addText(texts, widget, menu->title());
    addActions(texts, widget->actions());
}

} // namespace

QStringList screenTexts(QWidget *root)
{
    QStringList texts;
    addWidget(texts, root);
    // isVisibleTo asks whether the child would show if root were shown, so root itself may still
    // be hidden. Pages and widgets hidden explicitly are left out.
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        if (child->isVisibleTo(root))
            addWidget(texts, child);
    }
    return texts;
}

ScopedTranslators::ScopedTranslators()
{
    // The callback notes each translator before installing it, which gives the destructor and
    // files() the installation order.
    installTranslators([this](QTranslator *translator) {
        m_installed.append(translator);
        QCoreApplication::installTranslator(translator);
    });
}

ScopedTranslators::~ScopedTranslators()
{
    // Removal only detaches the translators from the application; they are not deleted here.
    for (QTranslator *translator : m_installed)
        QCoreApplication::removeTranslator(translator);
}

QStringList ScopedTranslators::files() const
{
    QStringList files;
    for (const QTranslator *translator : m_installed)
        files.append(translator->filePath());
    return files;
}

} // namespace translationtest
