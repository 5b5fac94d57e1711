// A program's start as the framework makes it: the application object and
// one shown form, then the end. A test runs it to see what a start prints;
// with the argument "dialogs" it prints the standard dialogs' texts instead,
// one a line, as the locale of its environment makes them.
#include "Dialogs.h"
#include "Forms.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

void PrintLine(const QString& Text) {
    std::printf("%s\n", Text.toStdString().c_str());
}

// The colour dialog as TColorDialog shows it: its title, its labels with a
// mnemonic joined by "|", its Cancel button; then a question's buttons.
void PrintDialogTexts() {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        PrintLine(dialog->windowTitle());
        QStringList labels;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text().contains(QLatin1Char('&'))) labels << label->text();
        PrintLine(labels.join(QLatin1Char('|')));
        PrintLine(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text());
        dialog->reject();
    });
    TColorDialog colour(nullptr);
    colour.Execute();
    TMsgDlgButtons buttons;
    buttons << mbYes << mbNo << mbCancel;
    std::unique_ptr<QMessageBox> box = CreateMessageDialog("?", mtConfirmation, buttons);
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        PrintLine(box->button(b)->text());
}

} // namespace

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "dialogs") == 0) {
        PrintDialogTexts();
        return 0;
    }
    TForm form(nullptr);
    form.Show();
    Application->ProcessMessages();
    std::printf("started\n");
    return 0;
}
