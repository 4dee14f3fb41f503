/*
 * Builds the components of a form from the parsed tree, using Qt's meta-object data to find
 * classes, properties and slots by name. ReadComponentResource() loads the text, ReadComponent()
 * parses it in full before anything is created, and TFormBuilder walks the tree: SetBody() sends
 * each entry to CreateComponent() or SetProperty(), and CreateComponent() returns to SetBody() for
 * what is inside. Links to other components are put aside in FLinks and resolved after the walk,
 * since a target may stand further down in the text. Loaded() comes last, when properties and
 * links are set.
 */
#include "forms/FormReader.h"

#include "forms/Application.h"
#include "forms/Forms.h"
#include "rtl/Component.h"
#include "rtl/Text.h"

#include <QFile>
#include <QMetaProperty>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace {

// A link whose target is still only a name. Object is what has the property, which may be a
// sub-object or a collection item rather than a component.
struct TLink {
    QObject *Object;
    QMetaProperty Property;
    std::string ComponentPath; // for messages
    std::string Target;
};

// Walks the tree of a description: creates the components, sets their
// properties, binds their events, then resolves the links between them.
class TFormBuilder {
public:
    explicit TFormBuilder(TForm *root) : FRoot(root) {}

    void Build(const TFormObject &description) {
        const std::string &name = description.Name;
        const std::string &className = description.ClassName;
        if (className != FRoot->metaObject()->className())
            throw EReadError(Format("Error reading %s: the description is of class %s, not %s",
                                    name.c_str(), className.c_str(),
                                    FRoot->metaObject()->className()));
        // Set before the links are resolved, because ResolveLink() compares a target with this
        // name to recognise the form itself.
        FRoot->setObjectName(QString::fromStdString(name));
        SetBody(FRoot, description);
        for (const TLink &link : FLinks)
            ResolveLink(link);
        // FCreated holds a container before its contents, so Loaded() runs from the outside in,
        // and on the form last. Components without such a method are passed over, as the result of
        // Invoke() is not used here.
        for (QObject *component : FCreated)
            Invoke(component, "Loaded()");
        Invoke(FRoot, "Loaded()");
    }

private:
    // The properties and the components inside, in the order of the text.
    void SetBody(QObject *object, const TFormObject &description) {
        for (const TFormEntry &entry : description.Body) {
            if (entry.Object)
                CreateComponent(object, *entry.Object);
            else
                SetProperty(object, description.Name, entry.Property.Name, entry.Property.Value);
        }
    }

    void CreateComponent(QObject *parent, const TFormObject &description) {
        const std::string &name = description.Name;
        const std::string &className = description.ClassName;
        const QMetaProperty field = FindField(name, className);
        const QMetaObject *meta = field.metaType().metaObject();
        // newInstance() finds only constructors marked Q_INVOKABLE and gives null when none takes
        // a QObject*. The form is passed as owner even for a component nested deeper.
        QObject *component = meta->newInstance(Q_ARG(QObject *, FRoot));
        if (!component)
            throw EReadError(Format("Error reading %s: class %s cannot be created", name.c_str(),
                                    className.c_str()));
        component->setObjectName(QString::fromStdString(name));
        FCreated.push_back(component);
        // QVariant copies a value of the given type from an address, so it gets the address of the
        // pointer, not the component. Going through void* relies on QObject being the first base
        // class, as moc requires.
        void *pointer = component;
        field.write(FRoot, QVariant(field.metaType(), &pointer));
        // A control moves from the form to the control around it. Another component directly on
        // the form needs nothing more, and deeper down it must offer SetParentComponent(QObject*)
        // to be told its container.
        if (auto *widget = qobject_cast<QWidget *>(component)) {
            auto *parentWidget = qobject_cast<QWidget *>(parent);
            if (!parentWidget)
                throw EReadError(Format("Error reading %s: a control needs a control as its parent",
                                        name.c_str()));
            widget->setParent(parentWidget);
        } else if (parent != FRoot && !Invoke(component, "SetParentComponent(QObject*)", parent)) {
            throw EReadError(Format("Error reading %s: it cannot be placed inside %s", name.c_str(),
                                    qPrintable(parent->objectName())));
        }
        SetBody(component, description);
    }

    // The class is known by the form's fields: VCL-style lookup by field type.
    QMetaProperty FindField(const std::string &name, const std::string &className) {
        const QMetaObject *form = FRoot->metaObject();
        auto componentClass = [](const QMetaProperty &p) -> const QMetaObject * {
            return p.metaType().flags() & QMetaType::PointerToQObject ? p.metaType().metaObject()
                                                                      : nullptr;
        };
        // This pass over the form's fields, inherited ones included, only chooses the message.
        // With a field Button1 of class TButton, "object Button1: TLabel" gives "Class TLabel not
        // found" if no field has that class, and "field Button1 is of class TButton, not TLabel"
        // if another one has.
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
            throw EReadError(
                Format("Error reading %s: the form has no field %s", name.c_str(), name.c_str()));
        if (className != meta->className())
            throw EReadError(Format("Error reading %s: field %s is of class %s, not %s",
                                    name.c_str(), name.c_str(), meta->className(),
                                    className.c_str()));
        return form->property(index);
    }

    // Returns whether the method exists, not what it gave back; a null argument selects the call
    // without arguments.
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
        throw EReadError(
            Format("Error reading %s.%s: %s", path.c_str(), property.c_str(), why.c_str()));
    }

    void SetProperty(QObject *object, const std::string &path, const std::string &name,
                     const TFormValue &value) {
        // "A.B.C": walk the sub-objects A and B, then set C.
        QObject *target = object;
        std::string leaf = name;
        // For "Font.Height", step is "Font" and leaf ends as "Height"; without a dot the loop does
        // nothing. path and name stay whole for the messages.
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

        // Must come before the choice by type: a collection property is itself a pointer to a
        // QObject and would be taken for a link. Item properties go through SetProperty() again
        // with a longer path, so a mistake in an item of Grid1 is reported as
        // Grid1.Columns.FieldName.
        if (value.Kind == TFormValue::Collection) {
            QObject *collection = SubObject(target, leaf);
            if (!collection)
                Invalid(path, name, "not a collection");
            for (const TFormItem &item : value.CollectionItems) {
                QObject *added = nullptr;
                if (!QMetaObject::invokeMethod(collection, "Add", Qt::DirectConnection,
                                               Q_RETURN_ARG(QObject *, added)) ||
                    !added)
                    Invalid(path, name, "not a collection");
                for (const TFormProperty &itemProperty : item.Properties)
                    SetProperty(added, path + "." + name, itemProperty.Name, itemProperty.Value);
            }
            return;
        }

        QVariant v;
        if (type == QMetaType::fromType<TNotifyEvent>()) {
            v = QVariant::fromValue(Handler(path, name, value));
        } else if (type.flags() & QMetaType::PointerToQObject) {
            if (value.Kind != TFormValue::Identifier)
                Invalid(path, name, "Invalid property value");
            // "nil" is not written: the property keeps the value it already has. Other names wait
            // in FLinks, with target rather than object, so that a link in a sub-object is set
            // there.
            if (value.Text != "nil")
                FLinks.push_back({target, property, path + "." + name, value.Text});
            return;
        } else if (property.isEnumType()) {
            const QMetaEnum enumerator = property.enumerator();
            bool ok = false;
            int bits = 0;
            // A flag property takes a set or a single name, a plain enumeration a single name
            // only. "[]" gives 0. keyToValue() returns -1 for an unknown member, but ok then stays
            // false and the bits are not used.
            if (property.isFlagType() && value.Kind == TFormValue::Set) {
                ok = true;
                for (const std::string &member : value.Items) {
                    bool found = false;
                    bits |= enumerator.keyToValue(member.c_str(), &found);
                    ok = ok && found;
                }
            } else if (value.Kind == TFormValue::Identifier) {
                bits = enumerator.keyToValue(value.Text.c_str(), &ok);
            }
            if (!ok)
                Invalid(path, name, "Invalid property value");
            v = QVariant(bits);
        } else if (type == QMetaType::fromType<std::string>() && value.Kind == TFormValue::String) {
            // The parsed text is UTF-8. A std::string property gets it through QStringToAnsi(),
            // while QString and QStringList properties take the decoded text as it is.
            v = QVariant::fromValue(QStringToAnsi(QString::fromStdString(value.Text)));
        } else if (type == QMetaType::fromType<QString>() && value.Kind == TFormValue::String) {
            v = QString::fromStdString(value.Text);
        } else if (type == QMetaType::fromType<QStringList>() &&
                   (value.Kind == TFormValue::List || value.Kind == TFormValue::String)) {
            QStringList list;
            // A single string makes a list of one; Items is empty then, as the parser fills it
            // only for sets and lists.
            if (value.Kind == TFormValue::String)
                list << QString::fromStdString(value.Text);
            for (const std::string &item : value.Items)
                list << QString::fromStdString(item);
            v = list;
        } else if (type == QMetaType::fromType<bool>() && value.Kind == TFormValue::Identifier &&
                   (value.Text == "True" || value.Text == "False")) {
            v = value.Text == "True";
        } else if ((type == QMetaType::fromType<int>() || type == QMetaType::fromType<qint64>()) &&
                   value.Kind == TFormValue::Integer) {
            v = QVariant::fromValue<qint64>(value.IntegerValue);
        } else if ((type == QMetaType::fromType<double>() ||
                    type == QMetaType::fromType<float>()) &&
                   (value.Kind == TFormValue::Float || value.Kind == TFormValue::Integer)) {
            // A whole number will do here, so "2" sets 2.0, while "2.0" for an integer property is
            // refused.
            v = value.Kind == TFormValue::Float ? value.FloatValue
                                                : static_cast<double>(value.IntegerValue);
        } else {
            Invalid(path, name, "Invalid property value");
        }
        // The branches produce a few wide types, and convert() brings them to the property's own,
        // such as qint64 to int or double to float. write() fails for a property without a setter.
        if (!v.convert(type) || !property.write(target, v))
            Invalid(path, name, "Invalid property value");
    }

    // Null when the property is missing, is no QObject pointer or holds a null one; the callers
    // report the three alike.
    static QObject *SubObject(QObject *object, const std::string &name) {
        const int index = object->metaObject()->indexOfProperty(name.c_str());
        if (index < 0)
            return nullptr;
        const QMetaProperty property = object->metaObject()->property(index);
        if (!(property.metaType().flags() & QMetaType::PointerToQObject))
            return nullptr;
        return property.read(object).value<QObject *>();
    }

    TNotifyEvent Handler(const std::string &path, const std::string &name,
                         const TFormValue &value) {
        if (value.Kind != TFormValue::Identifier)
            Invalid(path, name, "Invalid property value");
        // "OnCreate = FormCreate" looks up "FormCreate(QObject*)". The method must be a slot, so a
        // signal of that name is refused.
        const std::string signature = value.Text + "(QObject*)";
        const int index = FRoot->metaObject()->indexOfMethod(signature.c_str());
        if (index < 0 || FRoot->metaObject()->method(index).methodType() != QMetaMethod::Slot)
            Invalid(path, name,
                    Format("the form %s has no handler %s", FRoot->metaObject()->className(),
                           value.Text.c_str()));
        const QMetaMethod method = FRoot->metaObject()->method(index);
        QObject *form = FRoot;
        // Captures the form and the method, not this, because the builder is gone once
        // ReadComponent() returns. The form pointer is a plain one, so the event must not fire
        // after the form is destroyed.
        return [form, method](QObject *Sender) {
            method.invoke(form, Qt::DirectConnection, Q_ARG(QObject *, Sender));
        };
    }

    void ResolveLink(const TLink &link) {
        // findChild() searches all levels below the form but not the form itself, hence the
        // comparison first.
        QObject *target = link.Target == FRoot->objectName().toStdString()
                              ? FRoot
                              : FRoot->findChild<QObject *>(QString::fromStdString(link.Target));
        if (!target)
            throw EReadError(Format("Error reading %s: component %s not found",
                                    link.ComponentPath.c_str(), link.Target.c_str()));
        const QMetaObject *wanted = link.Property.metaType().metaObject();
        // This check must precede the write: the pointer passes through void*, where a wrong class
        // would go unnoticed.
        if (!target->metaObject()->inherits(wanted))
            throw EReadError(Format("Error reading %s: %s is not a %s", link.ComponentPath.c_str(),
                                    link.Target.c_str(), wanted->className()));
        void *pointer = target;
        link.Property.write(link.Object, QVariant(link.Property.metaType(), &pointer));
    }

    TForm *FRoot;
    std::vector<TLink> FLinks;
    std::vector<QObject *> FCreated;
};

} // namespace

void ReadComponent(TForm *form, const QByteArray &description) {
    TFormBuilder(form).Build(ParseFormDescription(
        std::string_view(description.constData(), size_t(description.size()))));
}

void ReadComponentResource(TForm *form) {
    // metaObject() is virtual, so this must not run before the constructor of the form's own
    // class: inside TForm's constructor the name would be that of TForm.
    const char *className = form->metaObject()->className();
    QFile resource(QStringLiteral(":/forms/") + QString::fromLatin1(className));
    if (!resource.open(QIODevice::ReadOnly))
        throw EResNotFound(Format("Resource %s not found", className));
    ReadComponent(form, resource.readAll());
}
