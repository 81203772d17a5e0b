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

// Runs a query on the worker thread and reads every row (worker thread only).
std::vector<Article> readArticles(Connection& connection, const BuiltStatement& statement);

QCoro::Task<std::vector<Article>> fetchArticles(FetchParams params);
QCoro::Task<std::int64_t> insertArticle(Article article);
QCoro::Task<std::int64_t> updateArticle(Article article);
QCoro::Task<std::int64_t> deleteArticle(std::int64_t id);
