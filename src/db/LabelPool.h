#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Labels repeat across many lines: each distinct text read (as the bytes the database gave) becomes
// one shared QString, for the whole of one read.
class LabelPool final {
  public:
    QString get(std::string_view utf8) {
        if (auto it = m_labels.find(utf8); it != m_labels.end())
            return it->second;
        QString label = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        m_labels.emplace(std::string(utf8), label);
        return label;
    }

  private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, QString, TextHash, std::equal_to<>> m_labels;
};
