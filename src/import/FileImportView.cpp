/*
 * A run counts as successful only when its single message is the import's completion text;
 * processEvents goes to an optional callback.
 */
#include "import/FileImportView.h"

bool FileImportView::succeeded() const {
    return m_messages == QStringList{QStringLiteral("Arquivo processado com suceso!")};
}

void FileImportView::processEvents() {
    if (onProcessEvents) {
        onProcessEvents();
    }
}
