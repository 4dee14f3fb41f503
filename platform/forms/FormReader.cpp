#include "FormReader.h"

#include "Application.h"
#include "Component.h"
#include "Forms.h"
#include "Text.h"

#include <QFile>
#include <QMetaProperty>
#include <QStringList>
#include <QWidget>
#include <cctype>
#include <vector>

namespace {

struct Value;
struct Item {
    std::vector<std::pair<std::string, Value>> properties;
};
struct Value {
    enum Kind { Integer, Float, String, Identifier, Set, List, Collection } kind;
    long long integer = 0;
    double number = 0;
    std::string text;               // UTF-8 for strings, ASCII for identifiers
    std::vector<std::string> items; // set members or list strings
    std::vector<Item> collection;
};

class Parser {
public:
    explicit Parser(const QByteArray &text) : s(text.constData(), static_cast<size_t>(text.size())) {}

    void SkipBlanks() {
        while (p < s.size()) {
            if (std::isspace(static_cast<unsigned char>(s[p]))) {
                if (s[p] == '\n')
                    ++line;
                ++p;
            } else if (s.compare(p, 2, "//") == 0) {
                while (p < s.size() && s[p] != '\n')
                    ++p;
            } else {
                return;
            }
        }
    }
    bool AtEnd() {
        SkipBlanks();
        return p >= s.size();
    }
    char Peek() {
        SkipBlanks();
        return p < s.size() ? s[p] : '\0';
    }
    void Expect(char c) {
        if (Peek() != c)
            Fail(std::string("'") + c + "' expected");
        ++p;
    }
    std::string Identifier() {
        SkipBlanks();
        const size_t start = p;
        while (p < s.size() && (std::isalnum(static_cast<unsigned char>(s[p])) || s[p] == '_' || s[p] == '.'))
            ++p;
        if (start == p)
            Fail("identifier expected");
        return std::string(s.substr(start, p - start));
    }
    bool TryKeyword(std::string_view word) {
        SkipBlanks();
        if (s.compare(p, word.size(), word) != 0)
            return false;
        const size_t after = p + word.size();
        if (after < s.size() && (std::isalnum(static_cast<unsigned char>(s[after])) || s[after] == '_'))
            return false;
        p = after;
        return true;
    }
    std::string QuotedString() {
        Expect('\'');
        std::string result;
        for (;;) {
            if (p >= s.size() || s[p] == '\n')
                Fail("unterminated string");
            if (s[p] == '\'') {
                if (p + 1 < s.size() && s[p + 1] == '\'') {
                    result += '\'';
                    p += 2;
                    continue;
                }
                ++p;
                return result;
            }
            result += s[p++];
        }
    }
    Value ParseValue() {
        Value v;
        const char c = Peek();
        if (c == '\'') {
            v.kind = Value::String;
            v.text = QuotedString();
        } else if (c == '[') {
            v.kind = Value::Set;
            ++p;
            while (Peek() != ']') {
                v.items.push_back(Identifier());
                if (Peek() == ',')
                    ++p;
            }
            ++p;
        } else if (c == '(') {
            v.kind = Value::List;
            ++p;
            while (Peek() != ')')
                v.items.push_back(QuotedString());
            ++p;
        } else if (c == '<') {
            v.kind = Value::Collection;
            ++p;
            while (Peek() != '>') {
                if (!TryKeyword("item"))
                    Fail("'item' expected");
                Item item;
                while (!TryKeyword("end")) {
                    std::string name = Identifier();
                    Expect('=');
                    item.properties.emplace_back(std::move(name), ParseValue());
                }
                v.collection.push_back(std::move(item));
            }
            ++p;
        } else if (c == '-' || c == '+' || std::isdigit(static_cast<unsigned char>(c))) {
            const size_t start = p++;
            while (p < s.size() && (std::isdigit(static_cast<unsigned char>(s[p])) || s[p] == '.' || s[p] == 'e' || s[p] == 'E'))
                ++p;
            const std::string number(s.substr(start, p - start));
            if (number.find_first_of(".eE") != std::string::npos) {
                v.kind = Value::Float;
                v.number = std::stod(number);
            } else {
                v.kind = Value::Integer;
                v.integer = std::stoll(number);
            }
        } else {
            v.kind = Value::Identifier;
            v.text = Identifier();
        }
        return v;
    }
    [[noreturn]] void Fail(const std::string &what) {
        throw EReadError(Format("Error reading form description, line %d: %s", line, what.c_str()));
    }

private:
    std::string_view s;
    size_t p = 0;
    int line = 1;
};

struct Link {
    QObject *object;
    QMetaProperty property;
    std::string componentPath; // for messages
    std::string target;
};

class Reader {
public:
    Reader(TForm *root, const QByteArray &text) : root(root), parser(text) {}

    void Read() {
        if (!parser.TryKeyword("object"))
            parser.Fail("'object' expected");
        const std::string name = parser.Identifier();
        parser.Expect(':');
        const std::string className = parser.Identifier();
        if (className != root->metaObject()->className())
            throw EReadError(Format("Error reading %s: the description is of class %s, not %s",
                                    name.c_str(), className.c_str(), root->metaObject()->className()));
        root->setObjectName(QString::fromStdString(name));
        ReadBody(root, name);
        if (!parser.AtEnd())
            parser.Fail("text after the end of the form");
        for (const Link &link : links)
            ResolveLink(link);
        for (QObject *component : created)
            Invoke(component, "Loaded()");
        Invoke(root, "Loaded()");
    }

private:
    void ReadBody(QObject *object, const std::string &path) {
        for (;;) {
            if (parser.TryKeyword("end"))
                return;
            if (parser.TryKeyword("object")) {
                ReadComponent(object);
                continue;
            }
            const std::string property = parser.Identifier();
            parser.Expect('=');
            SetProperty(object, path, property, parser.ParseValue());
        }
    }

    void ReadComponent(QObject *parent) {
        const std::string name = parser.Identifier();
        parser.Expect(':');
        const std::string className = parser.Identifier();
        const QMetaProperty field = FindField(name, className);
        const QMetaObject *meta = field.metaType().metaObject();
        QObject *component = meta->newInstance(Q_ARG(QObject *, root));
        if (!component)
            throw EReadError(Format("Error reading %s: class %s cannot be created", name.c_str(),
                                    className.c_str()));
        component->setObjectName(QString::fromStdString(name));
        created.push_back(component);
        void *pointer = component;
        field.write(root, QVariant(field.metaType(), &pointer));
        if (auto *widget = qobject_cast<QWidget *>(component)) {
            auto *parentWidget = qobject_cast<QWidget *>(parent);
            if (!parentWidget)
                throw EReadError(Format("Error reading %s: a control needs a control as its parent",
                                        name.c_str()));
            widget->setParent(parentWidget);
        } else if (parent != root && !Invoke(component, "SetParentComponent(QObject*)", parent)) {
            throw EReadError(Format("Error reading %s: it cannot be placed inside %s", name.c_str(),
                                    qPrintable(parent->objectName())));
        }
        ReadBody(component, name);
    }

    // The class is known by the form's fields: VCL-style lookup by field type.
    QMetaProperty FindField(const std::string &name, const std::string &className) {
        const QMetaObject *form = root->metaObject();
        auto componentClass = [](const QMetaProperty &p) -> const QMetaObject * {
            return p.metaType().flags() & QMetaType::PointerToQObject ? p.metaType().metaObject()
                                                                      : nullptr;
        };
        bool known = false;
        for (int i = 0; i < form->propertyCount(); ++i) {
            const QMetaObject *meta = componentClass(form->property(i));
            known = known || (meta && className == meta->className());
        }
        if (!known)
            throw EClassNotFound(Format("Class %s not found", className.c_str()));
        const int index = form->indexOfProperty(name.c_str());
        const QMetaObject *meta = index >= 0 ? componentClass(form->property(index)) : nullptr;
        if (!meta)
            throw EReadError(Format("Error reading %s: the form has no field %s", name.c_str(),
                                    name.c_str()));
        if (className != meta->className())
            throw EReadError(Format("Error reading %s: field %s is of class %s, not %s",
                                    name.c_str(), name.c_str(), meta->className(),
                                    className.c_str()));
        return form->property(index);
    }

    static bool Invoke(QObject *object, const char *signature, QObject *argument = nullptr) {
        const int index = object->metaObject()->indexOfMethod(signature);
        if (index < 0)
            return false;
        const QMetaMethod method = object->metaObject()->method(index);
        if (argument)
            method.invoke(object, Qt::DirectConnection, Q_ARG(QObject *, argument));
        else
            method.invoke(object, Qt::DirectConnection);
        return true;
    }

    [[noreturn]] static void Invalid(const std::string &path, const std::string &property,
                                     const std::string &why) {
        throw EReadError(Format("Error reading %s.%s: %s", path.c_str(), property.c_str(), why.c_str()));
    }

    void SetProperty(QObject *object, const std::string &path, const std::string &name,
                     const Value &value) {
        // "A.B.C": walk the sub-objects A and B, then set C.
        QObject *target = object;
        std::string leaf = name;
        for (size_t dot; (dot = leaf.find('.')) != std::string::npos;) {
            const std::string step = leaf.substr(0, dot);
            QObject *sub = SubObject(target, step);
            if (!sub)
                Invalid(path, name, "Property " + step + " does not exist");
            target = sub;
            leaf = leaf.substr(dot + 1);
        }
        const int index = target->metaObject()->indexOfProperty(leaf.c_str());
        if (index < 0)
            Invalid(path, name, "Property " + leaf + " does not exist");
        const QMetaProperty property = target->metaObject()->property(index);
        const QMetaType type = property.metaType();

        if (value.kind == Value::Collection) {
            QObject *collection = SubObject(target, leaf);
            if (!collection)
                Invalid(path, name, "not a collection");
            for (const Item &item : value.collection) {
                QObject *added = nullptr;
                if (!QMetaObject::invokeMethod(collection, "Add", Qt::DirectConnection,
                                               Q_RETURN_ARG(QObject *, added)) || !added)
                    Invalid(path, name, "not a collection");
                for (const auto &[itemProperty, itemValue] : item.properties)
                    SetProperty(added, path + "." + name, itemProperty, itemValue);
            }
            return;
        }

        QVariant v;
        if (type == QMetaType::fromType<TNotifyEvent>()) {
            v = QVariant::fromValue(Handler(path, name, value));
        } else if (type.flags() & QMetaType::PointerToQObject) {
            if (value.kind != Value::Identifier)
                Invalid(path, name, "Invalid property value");
            if (value.text != "nil")
                links.push_back({target, property, path + "." + name, value.text});
            return;
        } else if (property.isEnumType()) {
            const QMetaEnum enumerator = property.enumerator();
            bool ok = false;
            int bits = 0;
            if (property.isFlagType() && value.kind == Value::Set) {
                ok = true;
                for (const std::string &member : value.items) {
                    bool found = false;
                    bits |= enumerator.keyToValue(member.c_str(), &found);
                    ok = ok && found;
                }
            } else if (value.kind == Value::Identifier) {
                bits = enumerator.keyToValue(value.text.c_str(), &ok);
            }
            if (!ok)
                Invalid(path, name, "Invalid property value");
            v = QVariant(bits);
        } else if (type == QMetaType::fromType<std::string>() && value.kind == Value::String) {
            v = QVariant::fromValue(QStringToAnsi(QString::fromStdString(value.text)));
        } else if (type == QMetaType::fromType<QString>() && value.kind == Value::String) {
            v = QString::fromStdString(value.text);
        } else if (type == QMetaType::fromType<QStringList>() &&
                   (value.kind == Value::List || value.kind == Value::String)) {
            QStringList list;
            if (value.kind == Value::String)
                list << QString::fromStdString(value.text);
            for (const std::string &item : value.items)
                list << QString::fromStdString(item);
            v = list;
        } else if (type == QMetaType::fromType<bool>() && value.kind == Value::Identifier &&
                   (value.text == "True" || value.text == "False")) {
            v = value.text == "True";
        } else if ((type == QMetaType::fromType<int>() || type == QMetaType::fromType<qint64>()) &&
                   value.kind == Value::Integer) {
            v = QVariant::fromValue<qint64>(value.integer);
        } else if ((type == QMetaType::fromType<double>() || type == QMetaType::fromType<float>()) &&
                   (value.kind == Value::Float || value.kind == Value::Integer)) {
            v = value.kind == Value::Float ? value.number : static_cast<double>(value.integer);
        } else {
            Invalid(path, name, "Invalid property value");
        }
        if (!v.convert(type) || !property.write(target, v))
            Invalid(path, name, "Invalid property value");
    }

    static QObject *SubObject(QObject *object, const std::string &name) {
        const int index = object->metaObject()->indexOfProperty(name.c_str());
        if (index < 0)
            return nullptr;
        const QMetaProperty property = object->metaObject()->property(index);
        if (!(property.metaType().flags() & QMetaType::PointerToQObject))
            return nullptr;
        return property.read(object).value<QObject *>();
    }

    TNotifyEvent Handler(const std::string &path, const std::string &name, const Value &value) {
        if (value.kind != Value::Identifier)
            Invalid(path, name, "Invalid property value");
        const std::string signature = value.text + "(QObject*)";
        const int index = root->metaObject()->indexOfMethod(signature.c_str());
        if (index < 0 || root->metaObject()->method(index).methodType() != QMetaMethod::Slot)
            Invalid(path, name, Format("the form %s has no handler %s",
                                       root->metaObject()->className(), value.text.c_str()));
        const QMetaMethod method = root->metaObject()->method(index);
        QObject *form = root;
        return [form, method](QObject *Sender) {
            method.invoke(form, Qt::DirectConnection, Q_ARG(QObject *, Sender));
        };
    }

    void ResolveLink(const Link &link) {
        QObject *target = link.target == root->objectName().toStdString()
                              ? root
                              : root->findChild<QObject *>(QString::fromStdString(link.target));
        if (!target)
            throw EReadError(Format("Error reading %s: component %s not found",
                                    link.componentPath.c_str(), link.target.c_str()));
        const QMetaObject *wanted = link.property.metaType().metaObject();
        if (!target->metaObject()->inherits(wanted))
            throw EReadError(Format("Error reading %s: %s is not a %s", link.componentPath.c_str(),
                                    link.target.c_str(), wanted->className()));
        void *pointer = target;
        link.property.write(link.object, QVariant(link.property.metaType(), &pointer));
    }

    TForm *root;
    Parser parser;
    std::vector<Link> links;
    std::vector<QObject *> created;
};

} // namespace

void ReadComponent(TForm *form, const QByteArray &description) { Reader(form, description).Read(); }

void ReadComponentResource(TForm *form) {
    const char *className = form->metaObject()->className();
    QFile resource(QStringLiteral(":/forms/") + QString::fromLatin1(className));
    if (!resource.open(QIODevice::ReadOnly))
        throw EResNotFound(Format("Resource %s not found", className));
    ReadComponent(form, resource.readAll());
}
