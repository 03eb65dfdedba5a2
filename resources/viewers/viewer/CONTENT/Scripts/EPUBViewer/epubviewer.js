// An ePub book on epub.js: paginated reading, the table of contents, text
// size, highlights kept as the item's annotations and the reading place kept
// as its resume point.
"use strict";

(function () {
    var state = {
        book: null,
        rendition: null,
        fontSize: 100,
        selection: null,    // CFI range of the current text selection
        highlights: [],     // annotations of type "highlight"
        saveTimer: 0
    };

    function byId(id) {
        return document.getElementById(id);
    }

    function saveResumePoint(location) {
        clearTimeout(state.saveTimer);
        state.saveTimer = setTimeout(function () {
            var data = JSON.stringify({ cfi: location.start.cfi, fontSize: state.fontSize });
            var percent = Math.round((location.start.percentage || 0) * 1000);
            VornAPI.saveResumePoint(percent, location.start.index, data).catch(function () {});
        }, 800);
    }

    function showChapter(location) {
        var chapters = byId("chapters");
        var href = location.start.href;
        for (var i = 0; i < chapters.options.length; ++i) {
            if (chapters.options[i].value.split("#")[0] === href) {
                chapters.selectedIndex = i;
                break;
            }
        }
    }

    function setFontSize(percent) {
        state.fontSize = Math.min(200, Math.max(60, percent));
        state.rendition.themes.fontSize(state.fontSize + "%");
    }

    function showHighlights() {
        var list = byId("highlights");
        list.textContent = "";
        state.highlights.forEach(function (highlight) {
            var item = document.createElement("li");
            var label = document.createElement("span");
            label.textContent = highlight.text || highlight.cfi;
            label.onclick = function () { state.rendition.display(highlight.cfi); };
            var remove = document.createElement("button");
            remove.textContent = "\u2715";
            remove.title = "Remove highlight";
            remove.onclick = function () { removeHighlight(highlight); };
            item.appendChild(label);
            item.appendChild(remove);
            list.appendChild(item);
        });
        document.body.dataset.highlights = String(state.highlights.length);
    }

    function drawHighlight(highlight) {
        state.rendition.annotations.highlight(highlight.cfi, { id: highlight.id }, null, "vorn-highlight",
                                              { fill: "#f5d60a", "fill-opacity": "0.35" });
    }

    function addHighlight() {
        if (!state.selection)
            return;
        var cfi = state.selection;
        state.book.getRange(cfi).then(function (range) {
            var highlight = { id: VornAPI.newAnnotationId(), type: "highlight", cfi: cfi,
                              text: range ? range.toString().slice(0, 200) : "" };
            return VornAPI.createAnnotation(highlight).then(function () {
                state.highlights.push(highlight);
                drawHighlight(highlight);
                showHighlights();
            });
        }).catch(VornAPI.showError);
        state.selection = null;
        byId("highlight").disabled = true;
    }

    function removeHighlight(highlight) {
        VornAPI.removeAnnotation(highlight).then(function () {
            state.rendition.annotations.remove(highlight.cfi, "highlight");
            state.highlights = state.highlights.filter(function (h) { return h.id !== highlight.id; });
            showHighlights();
        }).catch(VornAPI.showError);
    }

    function fillChapters(toc) {
        var chapters = byId("chapters");
        function add(entries, depth) {
            entries.forEach(function (entry) {
                var option = document.createElement("option");
                option.value = entry.href;
                option.textContent = "\u00a0\u00a0".repeat(depth) + entry.label.trim();
                chapters.appendChild(option);
                add(entry.subitems || [], depth + 1);
            });
        }
        add(toc, 0);
        chapters.onchange = function () { state.rendition.display(this.value); };
    }

    function bindControls() {
        byId("toolbar").hidden = !VornAPI.showsToolbar();
        VornAPI.offerBack(byId("back"));
        byId("previous").onclick = function () { state.rendition.prev(); };
        byId("next").onclick = function () { state.rendition.next(); };
        byId("smaller").onclick = function () { setFontSize(state.fontSize - 10); };
        byId("larger").onclick = function () { setFontSize(state.fontSize + 10); };
        byId("toggleSidebar").onclick = function () { byId("sidebar").hidden = !byId("sidebar").hidden; };
        var annotations = VornAPI.annotationsOffered();
        byId("highlight").hidden = !annotations;
        byId("highlightsHeading").hidden = !annotations;
        byId("highlight").onclick = addHighlight;
        function onKey(event) {
            if (event.key === "ArrowRight" || event.key === "PageDown")
                state.rendition.next();
            else if (event.key === "ArrowLeft" || event.key === "PageUp")
                state.rendition.prev();
        }
        document.addEventListener("keydown", onKey);
        return onKey;
    }

    function open(description, resume, annotations, onKey) {
        var resumeData = {};
        try { resumeData = JSON.parse(resume.data || "{}") || {}; } catch (ignored) { resumeData = {}; }
        // The book is served unpacked: its address names the book's folder.
        var folder = description.documentURL.replace(/[^/]*$/, "");
        state.book = ePub(folder);
        state.rendition = state.book.renderTo("book", { width: "100%", height: "100%", flow: "paginated",
                                                         spread: "auto" });
        state.rendition.on("keydown", onKey);
        state.rendition.on("relocated", function (location) {
            document.body.dataset.location = location.start.cfi;
            showChapter(location);
            byId("previous").disabled = !!location.atStart;
            byId("next").disabled = !!location.atEnd;
            saveResumePoint(location);
        });
        state.rendition.on("selected", function (cfiRange) {
            state.selection = cfiRange;
            byId("highlight").disabled = false;
        });
        state.rendition.on("rendered", function () { document.body.dataset.ready = "1"; });
        if (resumeData.fontSize)
            setFontSize(resumeData.fontSize);
        state.book.loaded.metadata.then(function (metadata) {
            if (metadata.title) {
                document.title = metadata.title;
                byId("title").textContent = metadata.title;
            }
        });
        state.book.loaded.navigation.then(function (navigation) { fillChapters(navigation.toc); });
        state.highlights = annotations.filter(function (a) { return a.type === "highlight" && a.cfi; });
        return state.rendition.display(resumeData.cfi || undefined).then(function () {
            state.highlights.forEach(drawHighlight);
            showHighlights();
        });
    }

    function start() {
        var onKey = bindControls();
        var resume = VornAPI.loadResumePoint().catch(function () { return { position: 0, data: "" }; });
        var annotations = VornAPI.annotationsOffered() ? VornAPI.loadAnnotations().catch(function () { return []; })
                                                       : Promise.resolve([]);
        Promise.all([VornAPI.documentDescription(), resume, annotations]).then(function (results) {
            return open(results[0], results[1], results[2], onKey);
        }).catch(function (error) {
            VornAPI.showError(error);
            document.body.dataset.ready = "error";
        });
    }

    window.addEventListener("DOMContentLoaded", start);
})();
