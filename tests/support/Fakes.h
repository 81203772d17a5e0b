#pragma once

#include "core/Clock.h"
#include "screens/web/WebView.h"
#include "ui/Pickers.h"

#include <QLabel>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A clock that says what the test tells it.
class FakeClock final : public Clock {
  public:
    explicit FakeClock(LocalDateTime now) : m_now(now) { Clock::install(this); }
    ~FakeClock() override { Clock::install(nullptr); }
    LocalDateTime now() const override { return m_now; }
    void set(LocalDateTime now) { m_now = now; }

  private:
    LocalDateTime m_now;
};

// A file picker that gives the next answer at once (nothing: the user cancels).
class FakeFilePicker final : public FilePicker {
  public:
    FakeFilePicker() { FilePicker::install(this); }
    ~FakeFilePicker() override { FilePicker::install(nullptr); }
    void setNextFileName(std::optional<QString> path) { m_next = std::move(path); }
    std::optional<QString> pickFile(QWidget*, const QStringList& extensions, const QString& folder) override {
        asked = extensions;
        askedFolder = folder;
        ++calls;
        return m_next;
    }
    QStringList asked;
    QString askedFolder;
    int calls = 0;

  private:
    std::optional<QString> m_next;
};

// Answers every question with `answer` at once and keeps the questions.
class FakeConfirmation final : public Confirmation {
  public:
    FakeConfirmation() { Confirmation::install(this); }
    ~FakeConfirmation() override { Confirmation::install(nullptr); }
    bool confirm(QWidget*, const QString&, const QString& text, const QString&) override {
        questions << text;
        return answer;
    }
    std::optional<int> choose(QWidget*, const QString&, const QString& text,
                              const QStringList& offered) override {
        questions << text;
        choices.push_back(offered);
        return choice;
    }
    std::optional<int> chooseFromList(QWidget*, const QString&, const QString& text,
                                      const QStringList& offered, const QString&) override {
        questions << text;
        lists.push_back(offered);
        if (listChoice == kLastOffered)
            return static_cast<int>(offered.size()) - 1;
        return listChoice;
    }
    void tell(QWidget*, const QString&, const QString& text) override { told << text; }
    static constexpr int kLastOffered = -1;
    bool answer = true;
    std::optional<int> listChoice = kLastOffered; // "Autre fichier…" where a list ends with it
    std::optional<int> choice = 0;                // the default
    QStringList told;                             // the warnings shown
    QStringList questions;
    std::vector<QStringList> choices; // offered by each choice asked
    std::vector<QStringList> lists;   // offered by each list shown
};

class FakeDatePicker final : public DatePicker {
  public:
    FakeDatePicker() { DatePicker::install(this); }
    ~FakeDatePicker() override { DatePicker::install(nullptr); }
    std::optional<QDate> pickDate(QWidget*, const QString& prompt, const QDate& initial, const QDate& first,
                                  const QDate& last) override {
        prompts << prompt;
        firsts.push_back(first);
        lasts.push_back(last);
        shownInitial = initial;
        shownFirst = first;
        shownLast = last;
        if (!answers.empty()) {
            const std::optional<QDate> answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        return next;
    }
    // The answers in turn, then `next` every time.
    std::vector<std::optional<QDate>> answers;
    std::optional<QDate> next;
    QDate shownInitial, shownFirst, shownLast;
    QStringList prompts;
    std::vector<QDate> firsts, lasts; // of every question, in turn
};

// A web view that does nothing by itself; the test drives its events and reads its scripts.
class FakeWebView final : public WebView {
  public:
    FakeWebView() : m_widget(new QLabel(QStringLiteral("page"))) {}
    ~FakeWebView() override {
        if (!m_widget->parent())
            delete m_widget;
    }
    QCoro::Task<> initialize() override {
        if (initError)
            throw std::runtime_error(initError->toStdString());
        co_return;
    }
    QCoro::Task<> loadUrl(QString url) override {
        loaded << url;
        co_return;
    }
    void runScript(const QString& script) override { scripts << script; }
    QWidget* widget() override { return m_widget; }

    void changeUrl(const QString& url) { emit urlChanged(url); }
    void changeState(LoadingState state) { emit loadingStateChanged(state); }
    void failLoad(const QString& reason) { emit loadFailed(reason); }

    std::optional<QString> initError;
    QStringList loaded;
    QStringList scripts;

  private:
    QWidget* m_widget;
};
