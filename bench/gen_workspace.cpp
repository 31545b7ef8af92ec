// Generator of large workspaces for the load benchmarks.
//
// Writes a complete workspace tree:
//   <root>/<case>/<case>.geom, <case>.geom.cfg
//   <root>/<case>/<scen>/<scen>.scen, .fix, .gaspar, .res, .res.sub, scenconfig.jsn
// in the text flavour, the JSON-lines flavour (the same names + ".jsn") or both.
// The network is a grid of nodes joined by pipes, compressors, valves and
// regulators, half nodes and half edges; the result file holds ten values per
// element, the gas percentages five per node, the scenario set-points for a
// few elements, and the result file of the sub-networks a handful of lines
// (for elements the topology does not hold).
//
// Usage: gen_workspace [--elements N] [--values V] [--format text|json|both]
//                      [--subnets K] <root>
//   N  number of elements, nodes plus edges (default 200000)
//   V  result values per element (default 10)
//   K  plain sub-networks (default 0): K blocks of 3 x 3 neighbouring grid
//      nodes, spread over the grid; the nodes of block k and the edges among
//      them are named with the prefix "S<k>|" (the edges that leave a block
//      join it to the rest of the network)
//   format: the file flavour (default text); both writes the same network in
//   both flavours side by side
//
// The file flavour is a writer class; another flavour adds a writer.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Property = std::pair<const char *, std::string>;
using Properties = std::vector<Property>;

// Deterministic pseudo-random numbers (64-bit LCG), so every run writes the
// same files.
class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    double next() // in [0, 1)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(m_state >> 11) * (1.0 / 9007199254740992.0);
    }
    double between(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    uint64_t m_state;
};

std::string number(double v, int digits = 10)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// One file flavour.
class Writer
{
public:
    virtual ~Writer() = default;
    // Suffix appended to every network file name (the text flavour: none).
    virtual const char *suffix() const = 0;
    virtual bool open(const QString &path) = 0;
    // Geometry line: the element's type, name and further properties.
    virtual void geomElement(const char *type, const std::string &name, const Properties &props) = 0;
    // Line of a scenario-like file: the element's name and its values.
    virtual void values(const std::string &name, const Properties &props) = 0;
    virtual void comment(const char *text) = 0;
    virtual bool close() = 0;

protected:
    // Opens the file for writing, with a large buffer.
    bool openFile(const QString &path)
    {
        m_file = std::fopen(QFile::encodeName(path).constData(), "wb");
        if (!m_file)
            return false;
        std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20);
        return true;
    }
    // Closes the file; false when it was not open or not all was written.
    bool closeFile()
    {
        const bool ok = m_file && std::fflush(m_file) == 0 && !std::ferror(m_file);
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        return ok;
    }

    std::FILE *m_file = nullptr;
    std::string m_line;
};

class TextWriter : public Writer
{
public:
    const char *suffix() const override { return ""; }
    bool open(const QString &path) override { return openFile(path); }
    void geomElement(const char *type, const std::string &name, const Properties &props) override
    {
        m_line.assign(type);
        m_line += ", name=";
        m_line += name;
        appendProps(props);
    }
    void values(const std::string &name, const Properties &props) override
    {
        m_line.assign("name=");
        m_line += name;
        appendProps(props);
    }
    void comment(const char *text) override
    {
        std::fputs("# ", m_file);
        std::fputs(text, m_file);
        std::fputc('\n', m_file);
    }
    bool close() override { return closeFile(); }

private:
    void appendProps(const Properties &props)
    {
        for (const Property &p : props) {
            m_line += ", ";
            m_line += p.first;
            m_line += '=';
            m_line += p.second;
        }
        m_line += '\n';
        std::fwrite(m_line.data(), 1, m_line.size(), m_file);
    }
};

// JSON lines: one element a line, the commas at the beginnings of the lines.
// The first line opens the object with a member of its own (readers skip that
// line), so that every element line begins with a comma, as the gas
// percentages need.  Values that are JSON numbers are written as numbers,
// all others as strings (a double quote written as $' and a backslash as $/).
class JsonWriter : public Writer
{
public:
    const char *suffix() const override { return ".jsn"; }
    bool open(const QString &path) override
    {
        if (!openFile(path))
            return false;
        m_started = false;
        return true;
    }
    void geomElement(const char *type, const std::string &name, const Properties &props) override
    {
        start(nullptr);
        m_line.assign(",");
        appendString(name);
        m_line += ": {\"obj_type\": ";
        appendString(type);
        appendProps(props, false);
    }
    void values(const std::string &name, const Properties &props) override
    {
        start(nullptr);
        m_line.assign(",");
        appendString(name);
        m_line += ": {";
        appendProps(props, true);
    }
    void comment(const char *text) override { start(text); }
    bool close() override
    {
        if (m_file) {
            start(nullptr);
            std::fputs("}\n", m_file);
        }
        return closeFile();
    }

private:
    // The opening line, once per file; a comment becomes its member.
    void start(const char *text)
    {
        if (m_started)
            return;
        m_started = true;
        m_line.assign("{\"generator\": {\"program\": \"gen_workspace\"");
        if (text) {
            m_line += ", \"comment\": ";
            appendString(text);
        }
        m_line += "}\n";
        std::fwrite(m_line.data(), 1, m_line.size(), m_file);
    }
    // A strict JSON number.
    static bool isNumber(const std::string &v)
    {
        size_t i = 0;
        const size_t n = v.size();
        auto digits = [&] {
            const size_t s = i;
            while (i < n && v[i] >= '0' && v[i] <= '9')
                ++i;
            return i > s;
        };
        if (i < n && v[i] == '-')
            ++i;
        if (i < n && v[i] == '0')
            ++i;
        else if (!(i < n && v[i] >= '1' && v[i] <= '9' && digits()))
            return false;
        if (i < n && v[i] == '.') {
            ++i;
            if (!digits())
                return false;
        }
        if (i < n && (v[i] == 'e' || v[i] == 'E')) {
            ++i;
            if (i < n && (v[i] == '+' || v[i] == '-'))
                ++i;
            if (!digits())
                return false;
        }
        return i == n;
    }
    void appendString(const std::string &v)
    {
        m_line += '"';
        for (const char c : v) {
            if (c == '"')
                m_line += "$'";
            else if (c == '\\')
                m_line += "$/";
            else
                m_line += c;
        }
        m_line += '"';
    }
    void appendProps(const Properties &props, bool first)
    {
        for (const Property &p : props) {
            if (!first)
                m_line += ", ";
            first = false;
            appendString(p.first);
            m_line += ": ";
            if (isNumber(p.second))
                m_line += p.second;
            else
                appendString(p.second);
        }
        m_line += "}\n";
        std::fwrite(m_line.data(), 1, m_line.size(), m_file);
    }

    bool m_started = false;
};

struct Edge
{
    char type;
    long a;
    long b;
};

struct Network
{
    long nodes = 0;
    long width = 0;
    std::vector<Edge> edges;
    // Per node: the sub-network it lies in, or -1.
    std::vector<long> subnet;
};

// "S<k>|" for the sub-network k, nothing for -1.
std::string subnetPrefix(long k)
{
    return k < 0 ? std::string() : "S" + std::to_string(k) + "|";
}

long subnetOf(const Network &net, long node)
{
    return net.subnet.empty() ? -1 : net.subnet[size_t(node)];
}

std::string nodeName(const Network &net, long i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "N%07ld", i);
    return subnetPrefix(subnetOf(net, i)) + buf;
}

// An edge lies in a sub-network when both its ends do.
std::string edgeName(const Network &net, const Edge &e, long i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%c%07ld", e.type == 'p' ? 'P' : std::toupper(e.type), '_', i);
    const long k = subnetOf(net, e.a);
    return (k >= 0 && k == subnetOf(net, e.b) ? subnetPrefix(k) : std::string()) + buf;
}

// Marks `count` blocks of 3 x 3 neighbouring nodes as sub-networks, spread
// evenly over the grid's slots of 4 x 4 nodes (at most one block a slot).
void markSubnets(Network &net, long count)
{
    if (count <= 0)
        return;
    const long w = net.width;
    const long rows = (net.nodes + w - 1) / w;
    const long slotsX = std::max(1L, w / 4);
    const long slotsY = std::max(1L, rows / 4);
    const long slotCount = slotsX * slotsY;
    count = std::min(count, slotCount);
    net.subnet.assign(size_t(net.nodes), -1);
    for (long k = 0; k < count; ++k) {
        const long slot = k * slotCount / count;
        const long x0 = (slot % slotsX) * 4;
        const long y0 = (slot / slotsX) * 4;
        for (long dy = 0; dy < 3; ++dy)
            for (long dx = 0; dx < 3; ++dx) {
                const long x = x0 + dx;
                const long node = (y0 + dy) * w + x;
                if (x < w && node < net.nodes)
                    net.subnet[size_t(node)] = k;
            }
    }
}

// Grid of `nodes` nodes, `edgeCount` edges between grid neighbours: every
// horizontal neighbour pair, then vertical pairs spread evenly over the grid.
Network makeNetwork(long nodes, long edgeCount)
{
    Network net;
    net.nodes = nodes;
    net.width = std::max(2L, long(std::ceil(std::sqrt(double(nodes)))));
    const long w = net.width;
    long horizontal = 0;
    for (long i = 0; i < nodes; ++i)
        if (i % w != w - 1 && i + 1 < nodes)
            ++horizontal;
    long vertical = 0;
    for (long i = 0; i + w < nodes; ++i)
        ++vertical;
    const long wantVertical = std::max(0L, std::min(vertical, edgeCount - horizontal));
    long taken = 0;
    long seen = 0;
    Random rnd(7);
    net.edges.reserve(size_t(edgeCount));
    for (long i = 0; i < nodes && long(net.edges.size()) < edgeCount; ++i) {
        auto typeOf = [&rnd]() {
            const double r = rnd.next();
            return r < 0.02 ? 'c' : r < 0.04 ? 'v' : r < 0.06 ? 'r' : 'p';
        };
        if (i % w != w - 1 && i + 1 < nodes)
            net.edges.push_back(Edge{typeOf(), i, i + 1});
        if (i + w < nodes && long(net.edges.size()) < edgeCount) {
            ++seen;
            // Bresenham-like spreading of the vertical edges.
            if (taken * vertical < seen * wantVertical) {
                net.edges.push_back(Edge{typeOf(), i, i + w});
                ++taken;
            }
        }
    }
    return net;
}

bool writeGeom(Writer &w, const QString &path, const Network &net)
{
    if (!w.open(path))
        return false;
    w.comment("generated grid network: nodes, pipes, compressors, valves, regulators");
    Random rnd(11);
    Properties props;
    for (long i = 0; i < net.nodes; ++i) {
        props.clear();
        const long col = i % net.width;
        const long row = i / net.width;
        props.emplace_back("x", number(col * 1000.0 + rnd.between(-150, 150), 9));
        props.emplace_back("y", number(row * 1000.0 + rnd.between(-150, 150), 9));
        props.emplace_back("H", number(rnd.between(20, 400), 5));
        if (i % 97 == 0)
            props.emplace_back("gasmix", "north");
        w.geomElement("n", nodeName(net, i), props);
    }
    for (size_t k = 0; k < net.edges.size(); ++k) {
        const Edge &e = net.edges[k];
        props.clear();
        props.emplace_back("node1", nodeName(net, e.a));
        props.emplace_back("node2", nodeName(net, e.b));
        const char type[2] = {e.type, 0};
        switch (e.type) {
        case 'c':
            props.emplace_back("mode", "po");
            props.emplace_back("model", "free");
            props.emplace_back("spo", number(rnd.between(60, 80), 4));
            props.emplace_back("powermax", number(rnd.between(5, 40), 3));
            break;
        case 'v':
            props.emplace_back("D", number(rnd.between(0.2, 1.2), 3));
            props.emplace_back("state", rnd.next() < 0.9 ? "on" : "off");
            break;
        case 'r':
            props.emplace_back("spo", number(rnd.between(16, 60), 4));
            props.emplace_back("sm", number(rnd.between(100, 900), 4));
            props.emplace_back("state", "M");
            break;
        default:
            props.emplace_back("D", number(rnd.between(0.2, 1.2), 3));
            props.emplace_back("L", number(rnd.between(200, 12000), 6));
            props.emplace_back("k", "0.012");
            break;
        }
        w.geomElement(type, edgeName(net, e, long(k)), props);
    }
    return w.close();
}

bool writeScenario(Writer &w, const QString &path, const Network &net)
{
    if (!w.open(path))
        return false;
    w.comment("set-points");
    Random rnd(13);
    Properties props;
    for (long i = 0; i < net.nodes; ++i) {
        props.clear();
        if (i % 500 == 0) {
            props.emplace_back("pset", number(rnd.between(50, 80), 5));
            props.emplace_back("tset", number(rnd.between(280, 295), 5));
            props.emplace_back("gasmix", "north");
        } else if (i % 20 == 0) {
            props.emplace_back("qset", number(rnd.between(-5, 50), 6));
        } else {
            continue;
        }
        w.values(nodeName(net, i), props);
    }
    for (size_t k = 0; k < net.edges.size(); ++k) {
        const Edge &e = net.edges[k];
        props.clear();
        if (e.type == 'c') {
            props.emplace_back("spo", number(rnd.between(60, 80), 4));
            props.emplace_back("state", "on");
            props.emplace_back("mode", "po");
        } else if (e.type == 'r') {
            props.emplace_back("spo", number(rnd.between(16, 60), 4));
            props.emplace_back("state", "M");
        } else {
            continue;
        }
        w.values(edgeName(net, e, long(k)), props);
    }
    return w.close();
}

bool writeFixes(Writer &w, const QString &path, const Network &net)
{
    if (!w.open(path))
        return false;
    Properties props;
    long valves = 0;
    for (size_t k = 0; k < net.edges.size(); ++k) {
        const Edge &e = net.edges[k];
        if (e.type != 'v' || valves++ % 25 != 0)
            continue;
        props.clear();
        props.emplace_back("state", "off");
        props.emplace_back("state.comment", "closed for maintenance");
        w.values(edgeName(net, e, long(k)), props);
    }
    return w.close();
}

bool writeGasPercentages(Writer &w, const QString &path, const Network &net)
{
    if (!w.open(path))
        return false;
    Random rnd(17);
    Properties props;
    static const char *const keys[] = {"x_methane", "x_ethane", "x_propane", "x_nitrogen",
                                       "x_carbon-dioxide"};
    for (long i = 0; i < net.nodes; ++i) {
        props.clear();
        for (const char *key : keys)
            props.emplace_back(key, number(rnd.between(0.001, 0.95), 8));
        w.values(nodeName(net, i), props);
    }
    return w.close();
}

bool writeResults(Writer &w, const QString &path, const Network &net, int values)
{
    if (!w.open(path))
        return false;
    static const char *const nodeKeys[] = {"p", "t", "q", "rho", "Hs", "wobbe", "z", "mu",
                                           "cv", "dpdt", "mt", "vel"};
    static const char *const edgeKeys[] = {"q", "m", "v", "dp", "p1", "p2", "t1", "t2",
                                           "rho", "power", "mt", "vel"};
    const int n = std::min<int>(values, 12);
    Random rnd(19);
    Properties props;
    for (long i = 0; i < net.nodes; ++i) {
        props.clear();
        for (int k = 0; k < n; ++k)
            props.emplace_back(nodeKeys[k], number(rnd.between(-100, 400), 12));
        w.values(nodeName(net, i), props);
    }
    for (size_t e = 0; e < net.edges.size(); ++e) {
        props.clear();
        for (int k = 0; k < n; ++k)
            props.emplace_back(edgeKeys[k], number(rnd.between(-100, 400), 12));
        w.values(edgeName(net, net.edges[e], long(e)), props);
    }
    return w.close();
}

bool writeSubResults(Writer &w, const QString &path)
{
    if (!w.open(path))
        return false;
    Properties props;
    for (int i = 0; i < 8; ++i) {
        props.clear();
        props.emplace_back("p", number(60.0 + i, 6));
        props.emplace_back("q", number(100.0 + i, 6));
        w.values("CS|X" + std::to_string(i), props);
    }
    return w.close();
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

int usage()
{
    std::fprintf(stderr,
                 "usage: gen_workspace [--elements N] [--values V] [--format text|json|both] "
                 "[--subnets K] <root>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    long elements = 200000;
    int values = 10;
    QString format = QStringLiteral("text");
    long subnets = 0;
    QString root;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--elements" && i + 1 < argc)
            elements = std::atol(argv[++i]);
        else if (a == "--values" && i + 1 < argc)
            values = std::atoi(argv[++i]);
        else if (a == "--subnets" && i + 1 < argc)
            subnets = std::atol(argv[++i]);
        else if (a == "--format" && i + 1 < argc)
            format = QString::fromLocal8Bit(argv[++i]);
        else if (!a.empty() && a[0] != '-' && root.isEmpty())
            root = QString::fromLocal8Bit(argv[i]);
        else
            return usage();
    }
    if (root.isEmpty() || elements < 4 || values < 0 || subnets < 0)
        return usage();

    std::vector<std::unique_ptr<Writer>> writers;
    if (format == QLatin1String("text") || format == QLatin1String("both"))
        writers.push_back(std::make_unique<TextWriter>());
    if (format == QLatin1String("json") || format == QLatin1String("both"))
        writers.push_back(std::make_unique<JsonWriter>());
    if (writers.empty()) {
        std::fprintf(stderr, "gen_workspace: unknown format %s\n", qPrintable(format));
        return 2;
    }

    const QString caseName = QStringLiteral("grid");
    const QString scenName = QStringLiteral("base");
    const QString caseDir = root + QLatin1Char('/') + caseName;
    const QString scenDir = caseDir + QLatin1Char('/') + scenName;
    if (!QDir().mkpath(scenDir)) {
        std::fprintf(stderr, "gen_workspace: cannot create %s\n", qPrintable(scenDir));
        return 1;
    }

    const long nodes = elements / 2;
    Network net = makeNetwork(nodes, elements - nodes);
    markSubnets(net, subnets);
    const QString geom = caseDir + QLatin1Char('/') + caseName + QStringLiteral(".geom");
    const QString scen = scenDir + QLatin1Char('/') + scenName;

    bool ok = writeText(geom + QStringLiteral(".cfg"),
                        QByteArray("1\n") + caseName.toUtf8() + "\n" + caseName.toUtf8() + ".geom\n0\n");
    ok = ok && writeText(scenDir + QStringLiteral("/scenconfig.jsn"),
                         QByteArray("{\n  \"workDir\": \"") + scenName.toUtf8()
                             + "\",\n  \"scenFile\": \"" + scenName.toUtf8()
                             + ".scen\",\n  \"gasFile\": \"\",\n  \"resRoot\": \""
                             + scenName.toUtf8() + "\"\n}\n");
    for (const std::unique_ptr<Writer> &writer : writers) {
        const QString sfx = QString::fromLatin1(writer->suffix());
        ok = ok && writeGeom(*writer, geom + sfx, net);
        ok = ok && writeScenario(*writer, scen + QStringLiteral(".scen") + sfx, net);
        ok = ok && writeFixes(*writer, scen + QStringLiteral(".fix") + sfx, net);
        ok = ok && writeGasPercentages(*writer, scen + QStringLiteral(".gaspar") + sfx, net);
        ok = ok && writeResults(*writer, scen + QStringLiteral(".res") + sfx, net, values);
        ok = ok && writeSubResults(*writer, scen + QStringLiteral(".res.sub") + sfx);
    }
    if (!ok) {
        std::fprintf(stderr, "gen_workspace: writing %s failed\n", qPrintable(root));
        return 1;
    }
    std::printf("geom: %s\nscenario: %s\nnodes: %ld\nedges: %zu\n", qPrintable(geom),
                qPrintable(scen + QStringLiteral(".scen")), nodes, net.edges.size());
    return 0;
}
