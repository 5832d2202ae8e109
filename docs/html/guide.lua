-- Turns a guide as the repository shows it into the page that ships: a link to another guide
-- points at that guide's page, since the Markdown does not ship, and the page is titled by
-- its first heading.
function Link(link)
    if not link.target:match("^%a[%w+.-]*:") then
        link.target = link.target:gsub("^([^#]*)%.md(#?)", "%1.html%2")
    end
    return link
end

function Pandoc(doc)
    if doc.meta.pagetitle == nil then
        for _, block in ipairs(doc.blocks) do
            if block.t == "Header" and block.level == 1 then
                doc.meta.pagetitle = pandoc.utils.stringify(block)
                break
            end
        end
    end
    return doc
end
