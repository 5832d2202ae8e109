#include "text/TextHelpers.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QSysInfo>
#endif

namespace {

// The name the station goes by on the network: on Windows the NetBIOS name the dairy's machines
// are known by, elsewhere the host name.
QString stationName() {
#ifdef _WIN32
    wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(buffer, &length) ? QString::fromWCharArray(buffer, length) : QString();
#else
    return QSysInfo::machineHostName();
#endif
}

QString withoutChars(const QString& texto, char16_t a, char16_t b, char16_t c) {
    QString result;
    result.reserve(texto.size());
    for (const QChar ch : texto) {
        const char16_t u = ch.unicode();
        if (u != a && u != b && u != c) {
            result.append(ch);
        }
    }
    return result;
}

}  // namespace

QString limpastring(const QString& texto) {
    return withoutChars(texto, u';', u'\'', u'\r');
}

QString tiraponto(const QString& texto) {
    return withoutChars(texto, u'.', u'/', u'-');
}

QString Lpad(const QString& Expressao, int Quantidade, const QString& valor) {
    // An empty pad would never make the text longer.
    if (valor.isEmpty() || Expressao.size() >= Quantidade) {
        return Expressao;
    }
    const qsizetype times = (Quantidade - Expressao.size() + valor.size() - 1) / valor.size();
    QString result;
    result.reserve(times * valor.size() + Expressao.size());
    for (qsizetype i = 0; i < times; ++i) {
        result.append(valor);
    }
    result.append(Expressao);
    return result;
}

QString Func_getComputerName() {
    // The station name goes into 20-character audit columns; the network names the dairy's
    // machines carry are at most 15 characters, so keep to that on hosts with longer names.
    constexpr qsizetype maxLength = 15;
    QString name = stationName();
    name.remove(QChar(u'\0'));
    if (name.size() > maxLength) {
        qsizetype cut = maxLength;
        if (name.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        name.truncate(cut);
    }
    if (name.isEmpty()) {
        name = QStringLiteral("ESTACAO");
    }
    return name;
}
