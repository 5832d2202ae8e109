/*
 * Turns the arguments after the program's name into a CommandLine, and writes the usage text.
 * parseCommandLine takes the first argument as the command, then walks the rest with Arguments.
 * Arguments splits each one into an option, with any value after "=", or a positional, and reads
 * the option's value from the next argument when none came inline. Dates and seconds are checked
 * by form and by conversion. Each mistake throws UsageError, and an option is accepted only under
 * the command it belongs to.
 */
#include "cli/CommandLine.h"

#include <QRegularExpression>

namespace {

// Both checks are needed. The pattern fixes the form, and isValid rejects days that do not exist:
// "31/02/2024" passes the pattern but not the date, so it throws.
QDate parseDate(const QString& option, const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    const QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (!shape.match(text).hasMatch() || !date.isValid()) {
        throw UsageError(
            QStringLiteral("data inválida em %1: \"%2\" (use DD/MM/AAAA)").arg(option, text));
    }
    return date;
}

// Walks the arguments after the command: "--name value", "--name=value", "--" ends the
// options.
class Arguments {
  public:
    explicit Arguments(QStringList args) : m_args(std::move(args)) {}

    bool atEnd() const { return m_next >= m_args.size(); }

    // The next argument; sets option/value for an option, positional for anything else.
    void take() {
        // The inline value is cleared so that value() cannot return one left by an earlier
        // "--name=value".
        const QString arg = m_args[m_next++];
        m_inlineValue.reset();
        // Anything after "--", anything not starting with "--", and a bare "--" come here. Only
        // the first bare "--" ends the options; a second one becomes a positional, and so does
        // "-h" in this walk.
        if (m_optionsEnded || !arg.startsWith(QStringLiteral("--")) || arg.size() == 2) {
            if (arg == QStringLiteral("--") && !m_optionsEnded) {
                m_optionsEnded = true;
                option.clear();
                positional.reset();
                return;
            }
            option.clear();
            positional = arg;
            return;
        }
        positional.reset();
        // The split is at the first "=": "--config=a=b.ini" gives option "--config" and value
        // "a=b.ini". "--de=" gives an empty inline value, which the date check then rejects.
        const qsizetype equals = arg.indexOf(u'=');
        if (equals < 0) {
            option = arg;
        } else {
            option = arg.left(equals);
            m_inlineValue = arg.mid(equals + 1);
        }
    }

    // With no inline value, the next argument is consumed whatever it looks like. So "--pasta
    // --de" takes "--de" as the folder; it is never read as an option.
    QString value() {
        if (m_inlineValue) {
            return *m_inlineValue;
        }
        if (atEnd()) {
            throw UsageError(QStringLiteral("falta o valor de %1").arg(option));
        }
        return m_args[m_next++];
    }

    // An option that takes no value was given one.
    bool hasInlineValue() const { return m_inlineValue.has_value(); }

    QString option;
    std::optional<QString> positional;

  private:
    QStringList m_args;
    qsizetype m_next = 0;
    bool m_optionsEnded = false;
    std::optional<QString> m_inlineValue;
};

// A whole number of seconds, 0 included.
int parseSeconds(const QString& option, const QString& text) {
    // One to six digits only, so toInt cannot overflow, and signs, spaces and decimals are
    // refused. 999999 is the largest value.
    static const QRegularExpression shape(QStringLiteral("^\\d{1,6}$"));
    if (!shape.match(text).hasMatch()) {
        throw UsageError(QStringLiteral("valor inválido em %1: \"%2\" (use um número de segundos)")
                             .arg(option, text));
    }
    return text.toInt();
}

}  // namespace

// Both ends start at today, so an export without --de or --ate covers that one day. "--help", "-h"
// and "--version" act as commands only in first place. After a command, only "--help" stops the
// walk; "-h" there is a positional.
CommandLine parseCommandLine(const QStringList& args, const QDate& today) {
    CommandLine cl;
    cl.from = today;
    cl.to = today;
    if (args.isEmpty()) {
        throw UsageError(QStringLiteral("falta o comando"));
    }
    const QString& command = args.front();
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h")) {
        cl.command = CommandLine::Command::Help;
        return cl;
    }
    if (command == QStringLiteral("--version")) {
        cl.command = CommandLine::Command::Version;
        return cl;
    }
    if (command == QStringLiteral("exportar")) {
        cl.command = CommandLine::Command::Export;
    } else if (command == QStringLiteral("importar")) {
        cl.command = CommandLine::Command::Import;
    } else if (command == QStringLiteral("verificar")) {
        cl.command = CommandLine::Command::Check;
    } else {
        throw UsageError(QStringLiteral("comando desconhecido: \"%1\"").arg(command));
    }
    const bool exporting = cl.command == CommandLine::Command::Export;
    const bool importing = cl.command == CommandLine::Command::Import;

    Arguments a(args.mid(1));
    bool hasFile = false;
    while (!a.atEnd()) {
        a.take();
        if (a.positional) {
            // Only importar takes a positional, and only one; a second file or any positional for
            // another command is rejected.
            if (!importing || hasFile) {
                throw UsageError(QStringLiteral("argumento a mais: \"%1\"").arg(*a.positional));
            }
            cl.file = *a.positional;
            hasFile = true;
        } else if (a.option.isEmpty()) {
            continue;  // the "--" that ends the options
        } else if (a.option == QStringLiteral("--help") && !a.hasInlineValue()) {
            cl.command = CommandLine::Command::Help;
            return cl;
        } else if (a.option == QStringLiteral("--config")) {
            cl.configPath = a.value();
        } else if (exporting && a.option == QStringLiteral("--de")) {
            cl.from = parseDate(a.option, a.value());
        } else if (exporting && a.option == QStringLiteral("--ate")) {
            cl.to = parseDate(a.option, a.value());
        } else if (exporting && a.option == QStringLiteral("--pasta")) {
            cl.folder = a.value();
            cl.hasFolder = true;
        } else if (importing && a.option == QStringLiteral("--simular")) {
            if (a.hasInlineValue()) {
                throw UsageError(QStringLiteral("--simular não leva valor"));
            }
            cl.simulate = true;
        } else if (importing && a.option == QStringLiteral("--espera")) {
            cl.lockWait = parseSeconds(a.option, a.value());
        } else {
            throw UsageError(
                QStringLiteral("opção desconhecida para %1: \"%2\"").arg(command, a.option));
        }
    }
    // The file is checked after the loop, so it may come before or after the options.
    if (importing && !hasFile) {
        throw UsageError(QStringLiteral("falta o ARQUIVO a importar"));
    }
    return cl;
}

// Every %1 takes the program name as the caller computed it.
QString usageText(const QString& program) {
    return QStringLiteral(
               "Uso:\n"
               "  %1 exportar [--de DD/MM/AAAA] [--ate DD/MM/AAAA] [--pasta PASTA] "
               "[--config ARQUIVO]\n"
               "  %1 importar ARQUIVO [--simular] [--espera SEGUNDOS] [--config ARQUIVO]\n"
               "  %1 verificar [--config ARQUIVO]\n"
               "  %1 --help | --version\n"
               "  %1            (sem argumento: a janela)\n"
               "\n"
               "exportar  grava as coletas do período (hoje, sem datas) no arquivo\n"
               "          coletasDDMMAAAA_HHMMSS.csv da pasta (a configurada, sem --pasta).\n"
               "importar  importa o arquivo de cadastro de produtores, cada linha gravada\n"
               "          por si, e termina com um resumo do que fez.\n"
               "--simular mostra o que importar faria com a base de agora (o mesmo log, o\n"
               "          mesmo resumo, o mesmo status de saída) sem gravar nada: no fim tudo\n"
               "          é desfeito e nenhuma outra estação vê o que ela fez. Até lá, os\n"
               "          registros que ela tocou ficam bloqueados: outra estação que for\n"
               "          gravá-los espera.\n"
               "--espera  quantos segundos importar espera por um registro em uso por outra\n"
               "          conexão (60, sem a opção; 0: não espera). Acabado o tempo, a linha\n"
               "          não é gravada, as anteriores ficam gravadas e a importação termina\n"
               "          com status 1.\n"
               "verificar diz se a estação está pronta, um item por linha (ok, FALHA ou\n"
               "          info): a configuração, o login e cada base configurada (abre,\n"
               "          versão do servidor, usuário, tabelas e colunas usadas), a pasta da\n"
               "          exportação e a sessão gráfica. Não grava nada; status 0 pronta.\n"
               "--config  o arquivo de configuração; sem ele, rezeziruvi.ini ao lado do\n"
               "          programa. Nunca é alterado.\n"
               "\n"
               "Saída: 0 sucesso, 1 erro na execução, 2 chamada errada, 130/143 interrompido.")
        .arg(program);
}
