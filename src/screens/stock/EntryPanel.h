#pragma once

#include "model/Article.h"
#include "screens/stock/ArticleListParams.h"

#include <QCoreApplication> // QT_TRANSLATE_NOOP
#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class ActionButton;
class QCompleter;
class QStringListModel;
class QTimer;
class ShopLabels;
class OutlinedField;
class QLabel;
class StockLines;
class StockList;

// The form beside a list of one kind of line: adds a line of that kind, or changes the line
// picked with a row's edit button. It asks the shop's line owner to write; the lists follow.
class EntryPanel final : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kLabelCaption = QT_TRANSLATE_NOOP("EntryPanel", "Libellé*");
    static constexpr const char* kLabelRequired = QT_TRANSLATE_NOOP("EntryPanel", "Libellé requis");
    static constexpr const char* kInvalidNumber = QT_TRANSLATE_NOOP("EntryPanel", "Nombre invalide");
    static constexpr const char* kInvalidDate = QT_TRANSLATE_NOOP("EntryPanel", "Date invalide (jj/mm/aaaa)");
    static constexpr const char* kFutureDate = QT_TRANSLATE_NOOP("EntryPanel", "Date à venir refusée");
    static constexpr const char* kEarlyDate = QT_TRANSLATE_NOOP("EntryPanel", "Date avant le %1 refusée");
    static constexpr int kWarningMs = 5000;
    static constexpr int kMaxProposals = 12;

    // `list` is the list beside the panel: an inventory label is checked against its lines.
    EntryPanel(const ArticleListParams& params, std::shared_ptr<StockLines> lines,
               std::shared_ptr<StockList> list, QWidget* parent = nullptr);

    bool isModifying() const { return m_currentLine.id.has_value(); }
    const Article& currentLine() const { return m_currentLine; }
    QString amountText() const { return m_amountText; }
    // "Stock après : 12" (the label's stock once this line is saved) where the line takes from the
    // stock; empty otherwise, or while the label's stock is being read.
    QString stockAfterText() const;

    void updateAmount();
    QCoro::Task<> saveLine();
    // Back to adding a line: the fields are emptied and the cursor goes to the label.
    void cancelEdit();
    void editLine(const Article& line);
    // Opens the calendar of the date field (F4 or Alt+Down in the field, or its icon).
    void pickLineDate();
    // The line's day as the date field reads (today until the user chooses another); nothing when
    // it is not a date.
    std::optional<QDate> lineDay() const;
    // Puts the cursor in the label field.
    void focusLabel();
    QWidget* labelEdit() const;
    // Whether the label field's proposals are showing.
    bool isProposing() const;
    void hideProposals();

  signals:
    // The line is stored (as given back by the file) and the fields are cleared.
    void saved(const Article& line);
    // The save was refused (a label or a number) or failed: nothing was written, every field
    // keeps its text.
    void saveRefused();
    // The panel went from adding a line to changing one, or back (see isModifying, currentLine).
    void modeChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The date field back to today, the day a new line takes unless the user picks another.
    void resetDate();
    // The title and the buttons, for adding or for changing a line.
    void refreshMode();
    // Proposes the shop's labels that start like `typed` (letter case and accents aside).
    void proposeLabels(const QString& typed);
    // Before a label the shop does not hold is saved: another spelling of one it holds is offered
    // instead, and a purchase or sale of a new article is asked about once. Gives the label to
    // save, or none when the user stopped the save.
    QCoro::Task<std::optional<QString>> checkNewLabel(QString label);
    // Reads the stock of the typed label again, then shows the stock after this line.
    QCoro::Task<> refreshLabelStock();
    void updateStockAfter();
    // Puts in the price field the price of the label's newest line of this list (else, on a sale,
    // the price "Articles" gives it), while the field is empty or holds such a proposal.
    void proposePrice();

    std::shared_ptr<StockLines> m_lines;
    std::shared_ptr<StockList> m_list;
    std::shared_ptr<const ShopLabels> m_shopLabels;
    // New articles the user agreed to add in this form (asked once each).
    QStringList m_acceptedNewLabels;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_proposals = nullptr;
    // The typed label's row in "Articles" (none: the shop has no line of it), once read.
    std::optional<Article> m_labelStock;
    bool m_labelStockKnown = false;
    QString m_labelStockOf;
    std::uint64_t m_labelStockRequest = 0;
    QTimer* m_labelStockTimer = nullptr;
    // The price field holds a price proposed from the label's lines, not one the user typed.
    bool m_priceProposed = false;
    QLabel* m_stockAfter = nullptr;
    std::int64_t m_typeCode;
    QString m_addTitle;
    QLabel* m_title;
    OutlinedField* m_label;
    OutlinedField* m_quantity;
    OutlinedField* m_minimum;
    OutlinedField* m_price;
    OutlinedField* m_date;
    // Whether the user changed the date field since it was set to today (otherwise a line saved
    // after midnight takes the new day).
    bool m_dateChosen = false;
    QLabel* m_amount;
    ActionButton* m_cancel;
    ActionButton* m_save;
    Article m_currentLine;
    bool m_saving = false;
    // The key of the save being made, kept after a failure until a field changes (see saveLine).
    QString m_saveKey;
    QString m_amountText;
};
