#pragma once

#include <linux/capability.h>
#include <QStringList>

// A file that the permission bits keep from its reader, for real even when the tests run as root
// (as CI does): while this lives, the calling thread has no CAP_DAC_OVERRIDE nor
// CAP_DAC_READ_SEARCH in effect, so a file of mode 0000 cannot be opened by anyone, its owner
// included. Any other user is refused by the bits themselves and nothing is changed.
class FilePermissionsHonoured {
  public:
    FilePermissionsHonoured();
    ~FilePermissionsHonoured();
    FilePermissionsHonoured(const FilePermissionsHonoured&) = delete;
    FilePermissionsHonoured& operator=(const FilePermissionsHonoured&) = delete;

    // The words in front of a child's command line that give it the same rule: a program started
    // as root takes every capability of its bounding set, so those two leave the set.
    static QStringList forChild();

  private:
    bool m_dropped = false;
    __user_cap_data_struct m_saved[2]{};
};
