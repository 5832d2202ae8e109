#include "app/DirectoryEdit.h"

#include <QAction>
#include <QStyle>
#include <QValidator>

#include "app/Dialogs.h"

namespace {

// QLineEdit undoes an operator's edit that its validator calls invalid, but setText is taken
// as it comes: exactly a limit on typing. (setMaxLength would also cut a longer configured
// folder.)
class TypedLengthValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return input.size() > DirectoryEdit::kMaxTyped ? Invalid : Acceptable;
    }
};

}  // namespace

DirectoryEdit::DirectoryEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new TypedLengthValidator(this));
    QAction* pick =
        addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    // The button shows only the icon; the text is its name for assistive technology.
    pick->setText(tr("Escolher pasta"));
    pick->setToolTip(tr("Procurar pasta"));
    connect(pick, &QAction::triggered, this, &DirectoryEdit::browse);
}

void DirectoryEdit::browse() {
    const QString folder = Dialogs::current().chooseFolder(this, text());
    if (!folder.isEmpty()) {
        setText(folder);
    }
}
