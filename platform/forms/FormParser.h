#pragma once
// The text of a form description read into a tree: the objects with their
// class names, their properties and values, the objects inside them. Nothing
// here knows what the names stand for; FormReader builds the components.
//
//   object Frm_Main: TFrm_Main          an object: name and class
//     Caption = 'Título'                strings in single quotes ('' is one quote)
//     Left = 283                        integers, decimals, identifiers
//     Options = [dgTitles, dgTabs]      a set
//     SQL = ('SELECT 1' 'FROM X')       a list of strings
//     Columns = <                       a collection of items
//       item
//         FieldName = 'NOME'
//       end>
//     object Button1: TButton           an object inside
//     end
//   end                                 "//" starts a comment
#include "rtl/SysUtils.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

DECLARE_EXCEPTION(EFilerError, Exception)
DECLARE_EXCEPTION(EReadError, EFilerError)
DECLARE_EXCEPTION(EClassNotFound, EFilerError)

struct TFormProperty;

// One "item ... end" of a collection.
struct TFormItem {
    std::vector<TFormProperty> Properties;
};

struct TFormValue {
    enum TKind { Integer, Float, String, Identifier, Set, List, Collection } Kind = Identifier;
    long long IntegerValue = 0;
    double FloatValue = 0;
    std::string Text; // UTF-8 for strings, ASCII for identifiers
    std::vector<std::string> Items; // set members or list strings
    std::vector<TFormItem> CollectionItems;
};

struct TFormProperty {
    std::string Name; // "Font.Height": a path into sub-objects
    TFormValue Value;
};

struct TFormObject;

// A line of an object's body: a property, or (Object set) an object inside.
struct TFormEntry {
    TFormProperty Property;
    std::unique_ptr<TFormObject> Object;
};

struct TFormObject {
    std::string Name;
    std::string ClassName;
    std::vector<TFormEntry> Body; // in the order of the text
};

// "Error reading form description, line %d: ..." when the text is not a
// description of one object.
TFormObject ParseFormDescription(std::string_view text);
