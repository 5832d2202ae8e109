#include "import/ProducerFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <optional>
#include <utility>

#include "text/BrFormat.h"
#include "text/Cp1252.h"
#include "text/Error.h"
#include "text/TextHelpers.h"
#include "text/Utf8.h"

namespace {

bool startsWithBytes(const QByteArray& bytes, std::initializer_list<unsigned char> mark) {
    if (bytes.size() < static_cast<qsizetype>(mark.size())) {
        return false;
    }
    qsizetype i = 0;
    for (const unsigned char b : mark) {
        if (static_cast<unsigned char>(bytes.at(i++)) != b) {
            return false;
        }
    }
    return true;
}

// UTF-16 of either order. An odd zero byte at the very end is padding of NULs cut at an odd
// length, not half a character. whole, when given, says whether the bytes (that byte left out)
// are a whole number of units.
QString decodeUtf16(QByteArrayView bytes, QStringConverter::Encoding order, bool* whole = nullptr) {
    if (bytes.size() % 2 != 0 && bytes.back() == '\0') {
        bytes.chop(1);
    }
    if (whole) {
        *whole = bytes.size() % 2 == 0;
    }
    // A mark is already gone; a second one is text and stays.
    return QStringDecoder(order, QStringConverter::Flag::ConvertInitialBom).decode(bytes);
}

// Some Windows tools write UTF-16 without a mark. Its order shows in the file's start: in
// Latin text one byte of every unit is zero. A Windows-1252 file with a NUL or two, or a run of
// NULs, never has that pattern, so it is not taken for UTF-16 here and is refused as damaged
// instead. Tells the order only when the bytes leave no doubt: across the first units (whole
// NUL units, which say nothing of the order, left out) the byte of one place is zero in at
// least three units of four, so a "€" or a curly quote here and there still reads, and the
// other byte never is; the file is a whole number of units; and its first line holds a ";".
std::optional<std::pair<QStringConverter::Encoding, QString>> unmarkedUtf16(
    const QByteArray& bytes) {
    constexpr qsizetype kSampleUnits = 256;
    const qsizetype sampleUnits = std::min(bytes.size() / 2, kSampleUnits);
    qsizetype units = 0;
    qsizetype zeroFirst = 0;  // units whose first byte alone is zero: big-endian Latin text
    qsizetype zeroSecond = 0;
    for (qsizetype u = 0; u < sampleUnits; ++u) {
        const bool first = bytes.at(2 * u) == '\0';
        const bool second = bytes.at(2 * u + 1) == '\0';
        if (first && second) {
            continue;
        }
        ++units;
        zeroFirst += first ? 1 : 0;
        zeroSecond += second ? 1 : 0;
    }
    QStringConverter::Encoding order;
    if (units > 0 && zeroFirst == 0 && zeroSecond * 4 >= units * 3) {
        order = QStringConverter::Utf16LE;
    } else if (units > 0 && zeroSecond == 0 && zeroFirst * 4 >= units * 3) {
        order = QStringConverter::Utf16BE;
    } else {
        return std::nullopt;
    }
    bool whole = false;
    QString text = decodeUtf16(bytes, order, &whole);
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    const auto lineStart = std::find_if_not(text.cbegin(), text.cend(), isBreak);
    const auto lineEnd = std::find_if(lineStart, text.cend(), isBreak);
    if (!whole || std::find(lineStart, lineEnd, u';') == lineEnd) {
        return std::nullopt;
    }
    return std::pair{order, std::move(text)};
}

// NULs after the last character of text (and among the line ends there) are padding, a copy
// filled out to its size, and are dropped. A NUL before that would cut the file short, and a
// registry read in part must never pass for a whole one: the file is refused, naming the line
// (counted from 1) where the damage starts.
void dropNulPadding(QString& text) {
    qsizetype end = text.size();
    while (end > 0 &&
           (text.at(end - 1) == u'\0' || text.at(end - 1) == u'\r' || text.at(end - 1) == u'\n')) {
        --end;
    }
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul < 0) {
        return;
    }
    if (nul < end) {
        // The line holding the NUL is the last of the text up to it.
        const qsizetype line = splitProducerLines(text.first(nul + 1)).size();
        throw Error(
            QStringLiteral("Arquivo inválido: caractere nulo na linha %1. Importação cancelada")
                .arg(line));
    }
    text.remove(QChar(u'\0'));
}

bool isSeparator(QChar c) {
    return c == u';' || c == u'\r' || c == u'\n';
}

}  // namespace

QStringList readProducerFile(const QString& path, QString* encoding) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Error(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    return splitProducerLines(decodeProducerFile(bytes, encoding));
}

QString decodeProducerFile(const QByteArray& bytes, QString* encoding) {
    QString text;
    QString name;
    if (startsWithBytes(bytes, {0xEF, 0xBB, 0xBF})) {
        text = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
                   .decode(QByteArrayView(bytes).sliced(3));
        name = QStringLiteral("UTF-8 com BOM");
    } else if (startsWithBytes(bytes, {0xFF, 0xFE})) {
        text = decodeUtf16(QByteArrayView(bytes).sliced(2), QStringConverter::Utf16LE);
        name = QStringLiteral("UTF-16 LE");
    } else if (startsWithBytes(bytes, {0xFE, 0xFF})) {
        text = decodeUtf16(QByteArrayView(bytes).sliced(2), QStringConverter::Utf16BE);
        name = QStringLiteral("UTF-16 BE");
    } else if (auto utf16 = unmarkedUtf16(bytes)) {
        text = std::move(utf16->second);
        name = utf16->first == QStringConverter::Utf16LE ? QStringLiteral("UTF-16 LE sem BOM")
                                                         : QStringLiteral("UTF-16 BE sem BOM");
    } else if (utf8::isMultibyteText(bytes)) {
        text = QString::fromUtf8(bytes);
        name = QStringLiteral("UTF-8");
    } else {
        text = cp1252::decode(bytes);
        name = QStringLiteral("Windows-1252");
    }
    dropNulPadding(text);
    if (encoding) {
        *encoding = name;
    }
    return text;
}

QStringList splitProducerLines(const QString& text) {
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < size) {
        lines.append(text.mid(start));
    }
    return lines;
}

QStringList pegacampo(const QString& linha) {
    QStringList items;
    QString item;
    QChar quote;  // the character that opened the current run; null outside a run
    for (const QChar c : linha) {
        if (!quote.isNull()) {
            item.append(c);
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            item.append(c);
        } else if (isSeparator(c)) {
            // CR and LF before an item, and separators in a row, leave only empty items, which
            // are never kept.
            if (!item.isEmpty()) {
                items.append(item);
                item.clear();
            }
        } else {
            item.append(c);
        }
    }
    if (!item.isEmpty()) {
        items.append(item);
    }
    return items;
}

QStringList splitProducerLine(const QString& linha) {
    QString widened = linha;
    widened.replace(u';', QStringLiteral("; "));
    if (widened.startsWith(u';')) {
        widened.prepend(u'|');
    }
    return pegacampo(widened);
}

QString trimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && text.at(end - 1).unicode() <= 0x20) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString upperAscii(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c >= u'a' && c <= u'z') {
            c = QChar(c.unicode() - (u'a' - u'A'));
        }
    }
    return result;
}

QString correctMunicipality(const QString& arq_municipio) {
    if (arq_municipio == QLatin1String("BARRA DO GUARIT")) {
        return QStringLiteral("BARRA DO GUARITA");
    }
    if (arq_municipio == QLatin1String("TIRADENTES DO S")) {
        return QStringLiteral("TIRADENTES DO SUL");
    }
    return arq_municipio;
}

ProducerFields normaliseFields(const QStringList& registrolinha) {
    const auto trimmed = [&](int i) { return trimControls(registrolinha.at(i)); };
    const auto upper = [&](int i) { return upperAscii(trimmed(i)); };
    const auto digits = [&](int i) { return trimControls(tiraponto(registrolinha.at(i))); };

    ProducerFields f;
    f.arq_codprodutor = trimmed(0);
    f.arq_nome = upper(1);
    f.arq_nomefantasia = upper(2);
    f.arq_endereco = upper(3);
    f.arq_bairro = upper(4);
    f.arq_uf = upper(5);
    f.arq_municipio = upper(6);
    f.arq_cep = digits(7);
    f.arq_cpf = digits(8);
    f.arq_ie = trimmed(9);
    f.arq_bloqueado = upper(10);
    f.arq_localizacao = trimmed(11);
    f.arq_linhaleite = trimmed(12);
    return f;
}

bool hasProducerCode(const ProducerFields& fields) {
    return fields.arq_codprodutor.startsWith(QLatin1String("PR"));
}

bool isBlocked(const ProducerFields& fields) {
    return fields.arq_bloqueado != QLatin1String("NAO");
}

bool isImportable(const ProducerFields& fields) {
    return hasProducerCode(fields) && !isBlocked(fields);
}

void readLocation(const QString& arq_localizacao, double& latitude, double& longitude) {
    latitude = 0;
    longitude = 0;
    const qsizetype comma = arq_localizacao.indexOf(u',');
    if (comma < 0) {
        return;
    }
    // The file writes the coordinates with "." as the decimal mark; the reading takes the comma.
    const auto part = [](const QString& text) { return trimControls(text).replace(u'.', u','); };
    latitude = br::strToFloat(part(arq_localizacao.left(comma)));
    longitude = br::strToFloat(part(arq_localizacao.mid(comma + 1)));
}

LinhaProdutor linhaprodutor(const ProducerFields& f) {
    LinhaProdutor l;
    l.id_outrosistema = f.arq_codprodutor;
    l.pro_clifor = br::strToInt(f.arq_codprodutor.mid(2));
    l.cli_razao = f.arq_nome;
    l.cli_fantasia = f.arq_nomefantasia.left(30);
    l.cli_cpf = Lpad(f.arq_cpf, 11, QStringLiteral("0"));
    l.cli_cdprodutor = f.arq_ie;
    l.cli_endereco = f.arq_endereco;
    l.cli_bairro = f.arq_bairro;
    l.cid_uf = f.arq_uf;
    l.cli_cep = f.arq_cep;
    l.cid_nome = correctMunicipality(f.arq_municipio);
    readLocation(f.arq_localizacao, l.pro_latitude, l.pro_longitude);
    l.arq_linhaleite = f.arq_linhaleite;
    return l;
}

QList<UnheldValue> fitToWindows1252(LinhaProdutor& l) {
    const std::pair<const char16_t*, QString*> values[] = {
        {u"Cod Produtor", &l.id_outrosistema},
        {u"Nome", &l.cli_razao},
        {u"Nome Fantasia", &l.cli_fantasia},
        {u"Endereço", &l.cli_endereco},
        {u"Bairro", &l.cli_bairro},
        {u"UF", &l.cid_uf},
        {u"Município", &l.cid_nome},
        {u"CEP", &l.cli_cep},
        {u"CPF", &l.cli_cpf},
        {u"Inscrição Estadual", &l.cli_cdprodutor},
        {u"Linha do Leite", &l.arq_linhaleite},
    };
    QList<UnheldValue> unheld;
    for (const auto& [field, value] : values) {
        if (cp1252::holds(*value)) {
            continue;
        }
        const QString stored = cp1252::decode(cp1252::encode(*value));
        unheld.append({QString::fromUtf16(field), *value, stored});
        *value = stored;
    }
    return unheld;
}
