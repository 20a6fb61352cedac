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
//                        their window from it; it names no system's type.
//   DESCRIPTION.form.cpp how the toolkit's implementation builds the controls: on Qt, uic's
//                        setupUi on the description below makes their peers (widgets), and
//                        each control is made on its peer and kept by the window.
//   DESCRIPTION.ui       the description for uic: the toolkit's peers in place of its
//                        controls (toolkit::TMemo -> toolkit::TMemoPeer, from
//                        toolkit/qt/StdCtrls.h), without the connections, which are bound
//                        above as the toolkit's events, not as Qt's signals.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QXmlStreamReader>
#include <cstdio>

namespace {

struct Control {
    QString className;
    QString name;
};

struct Connection {
    QString sender;
    QString event;
    QString handler;
};

struct Description {
    QString formClass;
    QString formName;
    QList<Control> controls;
    QList<Connection> connections;
    QStringList headers;
};

// "OnClick(QObject*)" -> "OnClick"
QString NameBeforeParenthesis(const QString &signature)
{
    return signature.section(QLatin1Char('('), 0, 0).trimmed();
}

bool Read(const QString &path, Description &description, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    int widgetDepth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("widget")) {
            --widgetDepth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("class") && widgetDepth == 0 && description.formClass.isEmpty()) {
            description.formClass = xml.readElementText().trimmed();
        } else if (name == QLatin1String("widget")) {
            const QString className = xml.attributes().value(QLatin1String("class")).toString();
            const QString widgetName = xml.attributes().value(QLatin1String("name")).toString();
            if (widgetDepth == 0)
                description.formName = widgetName;
            else
                description.controls.append({className, widgetName});
            ++widgetDepth;
        } else if (name == QLatin1String("header")) {
            const QString header = xml.readElementText().trimmed();
            if (!description.headers.contains(header))
                description.headers.append(header);
        } else if (name == QLatin1String("connection")) {
            Connection connection;
            while (xml.readNextStartElement()) {
                const QString text = xml.readElementText().trimmed();
                if (xml.name() == QLatin1String("sender"))
                    connection.sender = text;
                else if (xml.name() == QLatin1String("signal"))
                    connection.event = NameBeforeParenthesis(text);
                else if (xml.name() == QLatin1String("slot"))
                    connection.handler = NameBeforeParenthesis(text);
            }
            description.connections.append(connection);
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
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
    file.close();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

QString Header(const Description &description, const QString &source)
{
    const QString controls = description.formClass + QStringLiteral("Controls");
    QString text;
    QTextStream out(&text);
    out << "// Written by make_form from " << source << ": edit the description, not this file.\n"
        << "#pragma once\n\n"
        << "#include \"toolkit/Forms.h\"\n";
    for (const QString &header : description.headers)
        out << "#include \"" << header << "\"\n";
    out << "\n// The controls of " << description.formClass
        << " as its description places them, and the handlers it\n"
        << "// binds to their events.\n"
        << "class " << controls << " {\n"
        << "public:\n";
    for (const Control &control : description.controls)
        out << "    " << control.className << " *" << control.name << " = nullptr;\n";
    out << "\nprotected:\n"
        << "    // Builds the controls on form, then binds the description's handlers.\n"
        << "    template <class Form> void CreateControls(Form *form)\n"
        << "    {\n"
        << "        BuildControls(form);\n";
    for (const Connection &connection : description.connections) {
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

QString QtBuilder(const Description &description, const QString &source, const QString &base)
{
    const QString controls = description.formClass + QStringLiteral("Controls");
    QString text;
    QTextStream out(&text);
    out << "// Written by make_form from " << source << ": edit the description, not this file.\n"
        << "#include \"" << base << ".form.h\"\n\n"
        << "#include \"toolkit/qt/Forms.h\"\n"
        << "#include \"ui_" << base << ".h\"\n\n"
        << "void " << controls << "::BuildControls(toolkit::TForm *form)\n"
        << "{\n"
        << "    Ui::" << description.formClass << " description;\n"
        << "    description.setupUi(form->Peer());\n";
    for (const Control &control : description.controls)
        out << "    " << control.name << " = form->Adopt(new " << control.className
            << "(description." << control.name << "));\n";
    out << "}\n";
    return text;
}

// The description as uic takes it: peers for controls, and its connections and the handlers'
// list go; the rest is the description as it is.
QString ForUic(const QString &ui)
{
    QString text = ui;
    text.replace(QRegularExpression(QStringLiteral("\\btoolkit::(T\\w+)")),
                 QStringLiteral("toolkit::\\1Peer"));
    text.replace(QRegularExpression(QStringLiteral("<header>toolkit/(\\w+\\.h)</header>")),
                 QStringLiteral("<header>toolkit/qt/\\1</header>"));
    text.remove(QRegularExpression(QStringLiteral("\\s*<connections>.*</connections>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral("\\s*<slots>.*</slots>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_form DESCRIPTION.ui OUT_DIR\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    Description description;
    QString error;
    if (!Read(path, description, error)) {
        std::fprintf(stderr, "make_form: %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    QFile ui(path);
    if (!ui.open(QIODevice::ReadOnly))
        return 1;
    const QString source = info.fileName();
    const bool written = Write(outDir + QLatin1Char('/') + base + QStringLiteral(".form.h"),
                               Header(description, source)) &&
                         Write(outDir + QLatin1Char('/') + base + QStringLiteral(".form.cpp"),
                               QtBuilder(description, source, base)) &&
                         Write(outDir + QLatin1Char('/') + base + QStringLiteral(".ui"),
                               ForUic(QString::fromUtf8(ui.readAll())));
    if (!written) {
        std::fprintf(stderr, "make_form: cannot write into %s\n", qPrintable(outDir));
        return 1;
    }
    return 0;
}
