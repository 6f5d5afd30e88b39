/*
 * Checks that handlers are given to modal dialogs one by one in the order they open, also when one
 * opens inside another. The two helper functions run the failing cases, so that the expected
 * failure can be caught around the call and the dialog results compared afterwards.
 */
#include "modalanswerer.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

int openTwoDialogs()
{
    testutil::ModalAnswerer answerer([](QWidget *widget) { static_cast<QDialog *>(widget)->accept(); });
    QDialog first;
    QDialog second;
    return first.exec() * 10 + second.exec();
}

int leaveDialogOpen()
{
    testutil::ModalAnswerer answerer([](QWidget *) {});
    QDialog dialog;
    return dialog.exec();
}

TEST(ModalAnswerer, DialogsBeyondTheHandlersFailInsteadOfHanging)
{
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = openTwoDialogs(), "unexpected modal dialog");
    // Accepted is 1 and Rejected is 0, so 10 means the handler accepted the first dialog and the
    // second was rejected.
    EXPECT_EQ(result, QDialog::Accepted * 10 + QDialog::Rejected);
    EXPECT_NONFATAL_FAILURE(result = leaveDialogOpen(), "modal dialog left open");
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(ModalAnswerer, NestedModalGetsTheNextHandler)
{
    QMessageBox::StandardButton inner = QMessageBox::NoButton;
    testutil::ModalAnswerer answerer(QList<testutil::ModalAnswerer::Handler>{
        [&](QWidget *widget) {
            // Blocks in its own event loop until the second handler clicks No, so inner is set
            // before the outer dialog is accepted.
            inner = QMessageBox::question(widget, QStringLiteral("t"), QStringLiteral("Sure?"));
            static_cast<QDialog *>(widget)->accept();
        },
        [](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::No)->click();
        }});
    QDialog outer;
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(inner, QMessageBox::No);
    EXPECT_EQ(answerer.answeredCount(), 2);
}

} // namespace
