/*
 * Turns the flat list of contents entries into the linked outline items of a PDF. The entries pass
 * through three steps in a fixed order: tree nests them by level, settle gives places to entries
 * without one or drops them, and writeItems makes the objects. The last step relies on settle,
 * since it reads the place of each node without checking.
 */
#include "pdfoutline.h"

QPDFObjectHandle PdfPlace::destination() const
{
    return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
        page, QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newNull(),
        QPDFObjectHandle::newReal(top, 2), QPDFObjectHandle::newNull()});
}

// Levels 1, 2, 2, 3, 1 give two top entries: the first has both level 2 entries as children, and
// the second of those holds the level 3 one. A skipped level needs no filler: a 3 right after a 1
// becomes its direct child.
std::vector<PdfOutline::Node>
PdfOutline::tree(const std::vector<finishnotes::OutlineEntry> &entries,
                 const std::map<int, PdfPlace> &places)
{
    std::vector<Node> top;
    // The open entries above the next one: their level and where they live. Only the last
    // child of a list is ever open, so adding to a list never moves an open entry.
    std::vector<std::pair<int, Node *>> open;
    for (const finishnotes::OutlineEntry &entry : entries) {
        // An entry of the same level closes the one before it, which makes them siblings.
        while (!open.empty() && open.back().first >= entry.level)
            open.pop_back();
        std::vector<Node> &siblings = open.empty() ? top : open.back().second->children;
        Node node{entry.title, std::nullopt, {}};
        if (const auto place = places.find(entry.target); place != places.end())
            node.place = place->second;
        siblings.push_back(std::move(node));
        open.emplace_back(entry.level, &siblings.back());
    }
    return top;
}

// Works from the leaves up, so a place found deep down can rise through several levels. The
// children are already pruned when their parent looks at them, so the first one left has a place,
// and a node dropped here has no children to lose.
void PdfOutline::settle(std::vector<Node> &nodes)
{
    for (Node &node : nodes) {
        settle(node.children);
        if (!node.place && !node.children.empty())
            node.place = node.children.front().place;
    }
    std::erase_if(nodes, [](const Node &node) { return !node.place; });
}

void PdfOutline::write(const std::vector<finishnotes::OutlineEntry> &entries,
                       const std::map<int, PdfPlace> &places)
{
    std::vector<Node> nodes = tree(entries, places);
    settle(nodes);
    if (nodes.empty())
        return;
    QPDFObjectHandle outlines = QPDFObjectHandle::newDictionary();
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    // Must be indirect before the items are written, because each top item refers back to it as
    // /Parent.
    outlines = m_pdf.makeIndirectObject(outlines);
    writeItems(nodes, outlines);
    // Every entry starts closed, so the top level is what shows.
    outlines.replaceKey("/Count",
                        QPDFObjectHandle::newInteger(static_cast<long long>(nodes.size())));
    QPDFObjectHandle root = m_pdf.getRoot();
    root.replaceKey("/Outlines", outlines);
    root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

// Needs at least one node, for /First and /Last; both callers check that.
void PdfOutline::writeItems(std::vector<Node> &nodes, QPDFObjectHandle parent)
{
    std::vector<QPDFObjectHandle> items;
    for (Node &node : nodes) {
        QPDFObjectHandle item = QPDFObjectHandle::newDictionary();
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(node.title));
        item.replaceKey("/Parent", parent);
        item.replaceKey("/Dest", node.place->destination());
        item = m_pdf.makeIndirectObject(item);
        if (!node.children.empty()) {
            writeItems(node.children, item);
            // A negative count marks a closed entry. Its children are closed too, so only they
            // would show on opening: three children give -3.
            item.replaceKey("/Count", QPDFObjectHandle::newInteger(
                                          -static_cast<long long>(node.children.size())));
        }
        items.push_back(item);
    }
    // The siblings are linked in a second pass, since /Next needs the following item to exist.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            items[i].replaceKey("/Prev", items[i - 1]);
        if (i + 1 < items.size())
            items[i].replaceKey("/Next", items[i + 1]);
    }
    parent.replaceKey("/First", items.front());
    parent.replaceKey("/Last", items.back());
}
