#pragma once

// What the tests of the command forms keep of one run of the program as a child process.

#include <QProcessEnvironment>
#include <QString>
#include <string>

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

inline std::string shown(const Outcome& o) {
    return QString("status %1\n-- stdout:\n%2-- stderr:\n%3")
        .arg(o.status)
        .arg(o.out, o.err)
        .toStdString();
}

// The child's environment holds no display of any kind, whatever this process was given: the
// window tests' main sets QT_QPA_PLATFORM for itself, and the command forms must not need it.
inline QProcessEnvironment headless() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(name);
    }
    return env;
}
