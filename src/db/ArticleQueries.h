#pragma once

#include "db/Connection.h"
#include "model/Article.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// What a list view asks for.
struct FetchParams {
    bool aggregate = false;
    std::optional<QStringList> groupBy;
    bool criticalOnly = false;
    std::optional<std::int64_t> type;
    // The shop whose lines are read.
    QString shopId;
};

// The lines a query gave, and how many rows could not be read (left out, each alone).
struct FetchedLines {
    std::vector<Article> lines;
    std::size_t unreadable = 0;
    std::string firstProblem; // why the first unreadable row was left out
};

struct BuiltStatement {
    std::string sql;
    std::vector<SqlValue> values;
};

// The statements, built piece by piece with every value bound.
BuiltStatement buildFetchStatement(const FetchParams& params);
BuiltStatement buildInsertStatement(const Article& article);
BuiltStatement buildUpdateStatement(const Article& article);
BuiltStatement buildDeleteStatement(std::int64_t id);

// Runs a query on the worker thread and reads every row it can (worker thread only).
FetchedLines readArticles(Connection& connection, const BuiltStatement& statement);

// Each acts on the shop it is given. A line inserted with an id keeps it (a deleted line put back).
QCoro::Task<FetchedLines> fetchArticles(FetchParams params);
QCoro::Task<std::int64_t> insertArticle(QString shopId, Article article);
QCoro::Task<std::int64_t> updateArticle(QString shopId, Article article);
QCoro::Task<std::int64_t> deleteArticle(QString shopId, std::int64_t id);
