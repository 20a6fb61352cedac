// make_form: turns a window's description (a Qt Designer .ui file) into what the program's
// units and the toolkit build it from.
//
//   make_form DESCRIPTION.ui OUT_DIR
//
// writes into OUT_DIR, for DESCRIPTION's window class C:
//   DESCRIPTION.form.h   class CControls: a field for every control the description places,
//                        typed as the toolkit's control, and CreateControls(form), which
//                        builds them and binds the description's handlers (its connections:
//                        OnClick of BtnNew -> BtnNewClick) to their events. The units derive
//                        their window from it.
//   DESCRIPTION.form.cpp the description as a table (toolkit/Descriptions.h): the window's
//                        properties and each control's class, name, parent and properties,
//                        which the toolkit's implementation for the system builds the window
//                        from.
// Neither names a system's type: every implementation of the toolkit builds from them.
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// A property as read: kind is the name of its value's element, values hold the numbers of a rect,
// font, number or bool, and every slot not read stays -1.
struct Property {
    QString name;
    QString kind; // the element that holds the value: string, number, bool, rect, font, set, enum
    QString text;
    std::array<int, 4> values{-1, -1, -1, -1};
};

// parent is the index in Description::controls of the control it sits on, -1 for the window; a
// parent is always appended before its children.
struct Control {
    QString className;
    QString name;
    int parent = -1;
    QList<Property> properties;
};

// The signal and slot names, with their parameter lists cut off.
struct Connection {
    QString sender;
    QString event;
    QString handler;
};

// formName is the top widget's name, which tells connections from the window apart from those of
// controls; headers come from the custom widgets, each once.
struct Description {
    QString formClass;
    QString formName;
    QList<Property> formProperties;
    QList<Control> controls;
    QList<Connection> connections;
    QStringList headers;
};

// "OnClick(QObject*)" -> "OnClick"
QString NameBeforeParenthesis(const QString &signature)
{
    // With no parenthesis the whole signature, trimmed, is returned.
    return signature.section(QLatin1Char('('), 0, 0).trimmed();
}

// Reads the value of the <property> element xml is in, up to its end.
Property ReadProperty(QXmlStreamReader &xml)
{
    Property property;
    property.name = xml.attributes().value(QLatin1String("name")).toString();
    // Each child element sets kind, so the last one read wins.
    while (xml.readNextStartElement()) {
        property.kind = xml.name().toString();
        if (property.kind == QLatin1String("rect") || property.kind == QLatin1String("font")) {
            while (xml.readNextStartElement()) {
                const auto part = xml.name();
                // Rect and font share the four slots: x or pointsize in 0, y or bold in 1, width
                // or italic in 2, height or underline in 3; "true" gives 1, "false" and other
                // words 0, as toInt fails on them.
                const QString text = xml.readElementText().trimmed();
                const int number = text == QLatin1String("true") ? 1 : text.toInt();
                if (part == QLatin1String("x") || part == QLatin1String("pointsize"))
                    property.values[0] = number;
                else if (part == QLatin1String("y") || part == QLatin1String("bold"))
                    property.values[1] = number;
                else if (part == QLatin1String("width") || part == QLatin1String("italic"))
                    property.values[2] = number;
                else if (part == QLatin1String("height") || part == QLatin1String("underline"))
                    property.values[3] = number;
                else if (part == QLatin1String("family"))
                    property.text = text;
            }
        } else {
            // Strings keep their text untrimmed; a number or bool also gets values[0]: " 12 "
            // gives 12, "true" 1, "false" 0.
            property.text = xml.readElementText();
            if (property.kind == QLatin1String("number") || property.kind == QLatin1String("bool"))
                property.values[0] =
                    property.text == QLatin1String("true") ? 1 : property.text.trimmed().toInt();
        }
    }
    return property;
}

// Reads the <widget> element xml is in, and the widgets inside it, up to its end.
void ReadWidget(QXmlStreamReader &xml, Description &description, int parent, bool window)
{
    const QString className = xml.attributes().value(QLatin1String("class")).toString();
    const QString name = xml.attributes().value(QLatin1String("name")).toString();
    // For the window self stays -1 and its properties go to formProperties, not to a control.
    int self = parent;
    if (window) {
        description.formName = name;
    } else {
        // Appended before its children are read, so its index is known to them and the table lists
        // controls in the document's order.
        description.controls.append({className, name, parent, {}});
        self = int(description.controls.size()) - 1;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("property")) {
            const Property property = ReadProperty(xml);
            if (window)
                description.formProperties.append(property);
            else
                description.controls[self].properties.append(property);
        } else if (xml.name() == QLatin1String("widget")) {
            ReadWidget(xml, description, window ? -1 : self, false);
        } else {
            // Any other element is skipped with all it contains.
            xml.skipCurrentElement();
        }
    }
}

bool Read(const QString &path, Description &description, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    // A root that is not <ui> reads nothing, and the missing class is reported below.
    if (xml.readNextStartElement() && xml.name() == QLatin1String("ui")) {
        while (xml.readNextStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("class")) {
                description.formClass = xml.readElementText().trimmed();
            } else if (name == QLatin1String("widget")) {
                ReadWidget(xml, description, -1, true);
            } else if (name == QLatin1String("customwidgets")) {
                while (xml.readNextStartElement()) {
                    // The outer loop walks the <customwidget> elements and the inner one their
                    // children, keeping only <header> texts.
                    while (xml.readNextStartElement()) {
                        if (xml.name() != QLatin1String("header")) {
                            xml.skipCurrentElement();
                            continue;
                        }
                        const QString header = xml.readElementText().trimmed();
                        if (!description.headers.contains(header))
                            description.headers.append(header);
                    }
                }
            } else if (name == QLatin1String("connections")) {
                while (xml.readNextStartElement()) {
                    Connection connection;
                    // Of a <connection> only sender, signal and slot are kept.
                    while (xml.readNextStartElement()) {
                        const auto part = xml.name();
                        const QString text = xml.readElementText().trimmed();
                        if (part == QLatin1String("sender"))
                            connection.sender = text;
                        else if (part == QLatin1String("signal"))
                            connection.event = NameBeforeParenthesis(text);
                        else if (part == QLatin1String("slot"))
                            connection.handler = NameBeforeParenthesis(text);
                    }
                    description.connections.append(connection);
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // A parse error is reported first, with the reader's line number.
    if (xml.hasError()) {
        error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    // Without <class> there is no name for the generated Controls class.
    if (description.formClass.isEmpty()) {
        error = QStringLiteral("no window class");
        return false;
    }
    for (const Control &control : std::as_const(description.controls))
        if (!control.className.startsWith(QLatin1String("toolkit::"))) {
            error = control.name + QStringLiteral(" is a ") + control.className +
                    QStringLiteral(", not a control of the toolkit");
            return false;
        }
    static const QStringList kinds{"string", "number", "bool", "rect", "font", "set", "enum"};
    // Returns false at the first property of an unlisted kind, with error filled in; a property
    // with no value element has an empty kind and fails here too.
    const auto checkProperties = [&](const QString &owner, const QList<Property> &properties) {
        for (const Property &property : properties)
            if (!kinds.contains(property.kind)) {
                error = owner + QStringLiteral(": the property ") + property.name +
                        QStringLiteral(" holds a ") + property.kind +
                        QStringLiteral(", which the toolkit does not read");
                return false;
            }
        return true;
    };
    if (!checkProperties(description.formName, description.formProperties))
        return false;
    for (const Control &control : std::as_const(description.controls))
        if (!checkProperties(control.name, control.properties))
            return false;
    // Only senders are checked; a handler that the window class lacks fails when the written
    // header's Bind line is compiled.
    for (const Connection &connection : std::as_const(description.connections)) {
        const bool known =
            connection.sender == description.formName ||
            std::any_of(description.controls.cbegin(), description.controls.cend(),
                        [&](const Control &control) { return control.name == connection.sender; });
        if (!known) {
            error = QStringLiteral("a connection from ") + connection.sender +
                    QStringLiteral(", which the description does not place");
            return false;
        }
    }
    return true;
}

bool Write(const QString &path, const QString &text)
{
    QFile file(path);
    // Unchanged output keeps its time, so nothing that includes it is built again.
    if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()) == text)
        return true;
    // The file is closed after the read so it can be opened again for writing; when no file exists
    // yet the read open fails and this changes nothing.
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // write returns -1 on failure.
    return file.write(text.toUtf8()) >= 0;
}

QString Header(const Description &description, const QString &source)
{
    // For a window class TMainForm the class is TMainFormControls.
    const QString controls = description.formClass + QStringLiteral("Controls");
    QString text;
    QTextStream out(&text);
    out << "// Written by make_form from " << source << ": edit the description, not this file.\n"
        << "#pragma once\n\n"
        << "#include \"toolkit/Forms.h\"\n";
    // The custom widgets' headers follow Forms.h, so the fields' types are declared.
    for (const QString &header : description.headers)
        out << "#include \"" << header << "\"\n";
    out << "\n// The controls of " << description.formClass
        << " as its description places them, and the handlers it\n"
        << "// binds to their events.\n"
        << "class " << controls << " {\n"
        << "public:\n";
    // Each field stays null until CreateControls has run.
    for (const Control &control : description.controls)
        out << "    " << control.className << " *" << control.name << " = nullptr;\n";
    // BuildControls is written first in CreateControls so the fields are set before the handlers
    // are bound to their events.
    out << "\nprotected:\n"
        << "    // Builds the controls on form, then binds the description's handlers.\n"
        << "    template <class Form> void CreateControls(Form *form)\n"
        << "    {\n"
        << "        BuildControls(form);\n";
    for (const Connection &connection : description.connections) {
        // The window's own events are bound on form itself, as "form->OnCreate =
        // toolkit::Bind(form, &Form::FormCreate);", and a control's as "form->BtnNew->OnClick =
        // ...".
        const QString sender = connection.sender == description.formName
                                   ? QStringLiteral("form")
                                   : QStringLiteral("form->") + connection.sender;
        out << "        " << sender << "->" << connection.event
            << " = toolkit::Bind(form, &Form::" << connection.handler << ");\n";
    }
    out << "    }\n\n"
        << "private:\n"
        << "    void BuildControls(toolkit::TForm *form);\n"
        << "};\n";
    return text;
}

// text as a char16_t literal: ASCII as it is, everything else as \\u escapes.
QString Literal(const QString &text)
{
    QString literal = QStringLiteral("u\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            literal += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            literal += QStringLiteral("\\n");
        else if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return literal + QLatin1Char('"');
}

QString PropertyRow(const Property &property)
{
    // Both set and enum become Flags, their text kept as written.
    static const QHash<QString, QString> kinds{
        {"string", "String"}, {"number", "Number"}, {"bool", "Bool"}, {"rect", "Rect"},
        {"font", "Font"},     {"set", "Flags"},     {"enum", "Flags"}};
    // Only string, font, set and enum carry text; the other kinds get u"".
    const bool text =
        property.kind == QLatin1String("string") || property.kind == QLatin1String("font") ||
        property.kind == QLatin1String("set") || property.kind == QLatin1String("enum");
    // A geometry of 8, 8, 75, 25 gives {"geometry", TValueKind::Rect, u"", {8, 8, 75, 25}}; the
    // multi-argument arg fills %1 to %3 together, and each later arg fills the lowest marker left.
    return QStringLiteral("    {\"%1\", TValueKind::%2, %3, {%4, %5, %6, %7}},\n")
        .arg(property.name, kinds.value(property.kind), Literal(text ? property.text : QString()))
        .arg(property.values[0])
        .arg(property.values[1])
        .arg(property.values[2])
        .arg(property.values[3]);
}

QString Table(const Description &description, const QString &source, const QString &base)
{
    const QString controls = description.formClass + QStringLiteral("Controls");
    QString text;
    QTextStream out(&text);
    out << "// Written by make_form from " << source << ": edit the description, not this file.\n"
        << "#include \"" << base << ".form.h\"\n\n"
        << "#include \"toolkit/Descriptions.h\"\n\n"
        << "namespace {\n\n"
        << "using toolkit::TValueKind;\n\n"
        << "const toolkit::TPropertyDescription window[] = {\n";
    // The window's rows go into an array named window, and each control's rows into an array named
    // after the control.
    for (const Property &property : description.formProperties)
        out << PropertyRow(property);
    out << "};\n";
    for (const Control &control : description.controls) {
        // A control without properties gets no array and {} in its row, an empty span.
        if (control.properties.isEmpty())
            continue;
        out << "\nconst toolkit::TPropertyDescription " << control.name << "[] = {\n";
        for (const Property &property : control.properties)
            out << PropertyRow(property);
        out << "};\n";
    }
    out << "\nconst toolkit::TControlDescription controls[] = {\n";
    // The class loses its namespace: "toolkit::TMemo" is written "TMemo".
    for (const Control &control : description.controls)
        out << "    {\"" << control.className.section(QStringLiteral("::"), -1) << "\", \""
            << control.name << "\", " << control.parent << ", "
            << (control.properties.isEmpty() ? QStringLiteral("{}") : control.name) << "},\n";
    // The definition hands both tables to toolkit::BuildControls as one TFormDescription.
    out << "};\n\n"
        << "} // namespace\n\n"
        << "void " << controls << "::BuildControls(toolkit::TForm *form)\n"
        << "{\n"
        << "    const auto built = toolkit::BuildControls(form, {window, controls});\n";
    for (qsizetype i = 0; i < description.controls.size(); ++i) {
        const Control &control = description.controls[i];
        // built[i] is cast to the field's type, so the controls must come back in the
        // description's order.
        out << "    " << control.name << " = static_cast<" << control.className << " *>(built[" << i
            << "]);\n";
    }
    out << "}\n";
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    // Exit status: 2 for wrong usage, 1 when the description cannot be read or the output cannot
    // be written, 0 otherwise.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_form DESCRIPTION.ui OUT_DIR\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QFileInfo info(path);
    // "MainForm.ui" gives "MainForm", and "a.b.ui" gives "a.b".
    const QString base = info.completeBaseName();
    Description description;
    QString error;
    if (!Read(path, description, error)) {
        std::fprintf(stderr, "make_form: %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    // The written files name the description by its file name only, without its directory.
    const QString source = info.fileName();
    // The .form.cpp is written only after the header has been written.
    const bool written = Write(outDir + QLatin1Char('/') + base + QStringLiteral(".form.h"),
                               Header(description, source)) &&
                         Write(outDir + QLatin1Char('/') + base + QStringLiteral(".form.cpp"),
                               Table(description, source, base));
    if (!written) {
        std::fprintf(stderr, "make_form: cannot write into %s\n", qPrintable(outDir));
        return 1;
    }
    return 0;
}
