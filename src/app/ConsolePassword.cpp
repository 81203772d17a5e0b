#include "app/ConsolePassword.h"

#include <QCoreApplication>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace {
bool inputIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

void say(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// One line of the standard input without its line end; nothing at its end.
std::optional<QString> readLine() {
    std::string line;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line += static_cast<char>(c);
    if (c == EOF && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line);
}

// The terminal does not show what is typed while this lives.
class HiddenTyping final {
  public:
    HiddenTyping() {
#ifdef _WIN32
        m_input = GetStdHandle(STD_INPUT_HANDLE);
        m_hidden = GetConsoleMode(m_input, &m_mode) && SetConsoleMode(m_input, m_mode & ~ENABLE_ECHO_INPUT);
#else
        if (tcgetattr(STDIN_FILENO, &m_mode) == 0) {
            termios hidden = m_mode;
            hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            hidden.c_lflag |= ECHONL;
            m_hidden = tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) == 0;
        }
#endif
    }
    ~HiddenTyping() {
        if (!m_hidden)
            return;
#ifdef _WIN32
        SetConsoleMode(m_input, m_mode);
        say(QStringLiteral("\n"));
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &m_mode);
#endif
    }
    HiddenTyping(const HiddenTyping&) = delete;
    HiddenTyping& operator=(const HiddenTyping&) = delete;

  private:
    bool m_hidden = false;
#ifdef _WIN32
    HANDLE m_input = nullptr;
    DWORD m_mode = 0;
#else
    termios m_mode{};
#endif
};

std::optional<QString> readHidden(const QString& prompt) {
    say(prompt);
    const HiddenTyping hidden;
    return readLine();
}

[[noreturn]] void noPassword(const QString& account) {
    throw std::runtime_error(
        QCoreApplication::translate("ConsolePassword", "aucun mot de passe donné pour le compte « %1 »")
            .arg(account)
            .toStdString());
}
} // namespace

QString askNewPassword(const QString& account) {
    const QString prompt =
        QCoreApplication::translate("ConsolePassword", "Mot de passe du compte « %1 » : ").arg(account);
    if (!inputIsTerminal()) {
        say(prompt + QLatin1Char('\n'));
        const std::optional<QString> line = readLine();
        if (!line || line->isEmpty())
            noPassword(account);
        return *line;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<QString> typed = readHidden(prompt);
        if (!typed)
            noPassword(account);
        if (typed->isEmpty()) {
            say(QCoreApplication::translate("ConsolePassword", "Le mot de passe ne peut pas être vide.\n"));
            continue;
        }
        const std::optional<QString> again =
            readHidden(QCoreApplication::translate("ConsolePassword", "Confirmez le mot de passe : "));
        if (!again)
            noPassword(account);
        if (*again == *typed)
            return *typed;
        say(QCoreApplication::translate("ConsolePassword", "Les deux mots de passe diffèrent.\n"));
    }
    noPassword(account);
}
