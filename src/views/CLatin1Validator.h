#pragma once
#include <QValidator>

// Object strings are single bytes shown as Latin-1: a text holding a character outside
// U+0001 to U+00FF is refused as a whole (typing or pasting it changes nothing).
class CLatin1Validator : public QValidator {
    Q_OBJECT
public:
    explicit CLatin1Validator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
};
