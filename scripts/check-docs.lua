-- Used by scripts/check-docs.sh: reads a Markdown file (pandoc -f gfm+sourcepos) and prints what
-- the check needs, one record a line, "KIND<TAB>LINE<TAB>TEXT":
--   link, image   the target of each link and picture, also in raw HTML (href=, src=)
--   code          each line of a code block, and each inline code span
--   message       each bold text in double quotes (**"..."**): a message the program shows
--   id            each identifier a link's #fragment can name (LINE 0)
local source = {}
for line in io.lines(PANDOC_STATE.input_files[1]) do
    source[#source + 1] = line
end

local function startLine(attr)
    local pos = attr and attr.attributes and attr.attributes["data-pos"]
    return pos and tonumber(pos:match("@(%d+):")) or 0
end

local function put(kind, line, text)
    io.write(kind, "\t", line, "\t", (text:gsub("[\t\n]", " ")), "\n")
end

local function identifier(element)
    if element.identifier and element.identifier ~= "" then
        put("id", 0, element.identifier)
    end
end

-- Raw HTML carries no position: its line is the first that holds the attribute.
local function lineHolding(text)
    for number, line in ipairs(source) do
        if line:find(text, 1, true) then
            return number
        end
    end
    return 0
end

local function rawHtml(el)
    if el.format == "html" then
        for attribute, target in el.text:gmatch('(%f[%w]%a+)%s*=%s*"([^"]*)"') do
            local kind = ({href = "link", src = "image"})[attribute:lower()]
            if kind then
                put(kind, lineHolding('"' .. target .. '"'), target)
            end
        end
    end
end

return {{
    RawInline = rawHtml,
    RawBlock = rawHtml,
    Link = function(el)
        put("link", startLine(el.attr), el.target)
        identifier(el)
    end,
    Image = function(el)
        put("image", startLine(el.attr), el.src)
    end,
    Code = function(el)
        put("code", startLine(el.attr), el.text)
    end,
    CodeBlock = function(el)
        local line = startLine(el.attr)
        -- A fenced block's text starts on the line after its fence.
        if source[line] and source[line]:match("^%s*[`~][`~][`~]") then
            line = line + 1
        end
        for text in (el.text .. "\n"):gmatch("(.-)\n") do
            put("code", line, text)
            line = line + 1
        end
        identifier(el)
    end,
    Span = function(el)
        local inner = el.content
        if #inner == 1 and inner[1].t == "Strong" then
            local text = pandoc.utils.stringify(inner[1])
            local quoted = text:match('^"(.+)"$')
            if quoted then
                put("message", startLine(el.attr), quoted)
            end
        end
        identifier(el)
    end,
    Header = identifier,
    Div = identifier,
}}
