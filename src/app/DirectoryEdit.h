#pragma once

#include <QLineEdit>

// A folder edit: the text is the folder, the button beside it opens the folder picker (through
// the dialog layer). At most 255 characters can be typed or pasted; a folder set by the
// program or picked is taken whole, since the export checks whether it exists anyway.
class DirectoryEdit : public QLineEdit {
    Q_OBJECT

  public:
    explicit DirectoryEdit(QWidget* parent = nullptr);

    static constexpr int kMaxTyped = 255;

    // What the button does: ask for a folder and take it unless the picker was cancelled.
    void browse();
};
