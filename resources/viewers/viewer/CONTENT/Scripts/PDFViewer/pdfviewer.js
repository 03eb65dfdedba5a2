// A PDF document on pdf.js: pages drawn as they come into view, contents,
// page bookmarks kept as the item's annotations, the last page read kept as
// its resume point, and printing handed to the application.
"use strict";

(function () {
    var libraries = "../Libraries/pdfjs/";
    var minScale = 0.25, maxScale = 5;

    var state = {
        documentURL: "",
        pdf: null,
        scale: 1,
        fitWidth: true,
        pages: [],          // { element, rendered, viewport }
        currentPage: 1,
        bookmarks: [],      // annotations of type "page-bookmark"
        saveTimer: 0
    };

    function byId(id) {
        return document.getElementById(id);
    }

    function availableWidth() {
        return Math.max(200, byId("pages").clientWidth - 40);
    }

    function scaleFor(viewport) {
        return state.fitWidth ? availableWidth() / viewport.width : state.scale;
    }

    function layoutPages() {
        state.pages.forEach(function (page) {
            var viewport = page.base.clone({ scale: scaleFor(page.base) });
            page.element.style.width = Math.floor(viewport.width) + "px";
            page.element.style.height = Math.floor(viewport.height) + "px";
            page.rendered = false;
            page.element.textContent = "";
        });
        observeAll();
    }

    function renderPage(index) {
        var page = state.pages[index];
        if (page.rendered)
            return;
        page.rendered = true;
        state.pdf.getPage(index + 1).then(function (pdfPage) {
            var scale = scaleFor(page.base);
            var viewport = pdfPage.getViewport({ scale: scale });
            var ratio = window.devicePixelRatio || 1;
            var canvas = document.createElement("canvas");
            canvas.width = Math.floor(viewport.width * ratio);
            canvas.height = Math.floor(viewport.height * ratio);
            canvas.style.width = Math.floor(viewport.width) + "px";
            canvas.style.height = Math.floor(viewport.height) + "px";
            var context = canvas.getContext("2d");
            context.setTransform(ratio, 0, 0, ratio, 0, 0);
            return pdfPage.render({ canvasContext: context, viewport: viewport }).promise.then(function () {
                page.element.textContent = "";
                page.element.appendChild(canvas);
                document.body.dataset.renderedPages = String(
                    state.pages.filter(function (p) { return p.element.firstChild; }).length);
            });
        }).catch(function (error) {
            page.rendered = false;
            VornAPI.showError(error);
        });
    }

    var observer = null;

    function observeAll() {
        if (observer)
            observer.disconnect();
        observer = new IntersectionObserver(function (entries) {
            entries.forEach(function (entry) {
                if (entry.isIntersecting)
                    renderPage(Number(entry.target.dataset.index));
            });
        }, { root: byId("pages"), rootMargin: "600px 0px" });
        state.pages.forEach(function (page) {
            observer.observe(page.element);
        });
    }

    function pageInView() {
        var container = byId("pages");
        var middle = container.scrollTop + container.clientHeight / 3;
        for (var i = 0; i < state.pages.length; ++i) {
            var element = state.pages[i].element;
            if (element.offsetTop + element.offsetHeight > middle)
                return i + 1;
        }
        return state.pages.length;
    }

    function goToPage(number) {
        number = Math.min(Math.max(1, number | 0), state.pages.length);
        var element = state.pages[number - 1].element;
        byId("pages").scrollTop = element.offsetTop - 12;
        setCurrentPage(number);
    }

    function setCurrentPage(number) {
        if (number === state.currentPage && byId("pageNumber").value === String(number))
            return;
        state.currentPage = number;
        byId("pageNumber").value = String(number);
        byId("previousPage").disabled = number <= 1;
        byId("nextPage").disabled = number >= state.pages.length;
        document.body.dataset.currentPage = String(number);
        clearTimeout(state.saveTimer);
        state.saveTimer = setTimeout(saveResumePoint, 800);
    }

    // Only the item's own document keeps its place: a document it links to
    // must not move the item's resume point.
    function saveResumePoint() {
        if (!VornAPI.annotationsOffered())
            return;
        var data = JSON.stringify({ scale: state.fitWidth ? 0 : state.scale });
        VornAPI.saveResumePoint(state.currentPage, 0, data).catch(function () {});
    }

    function zoom(factor) {
        var base = state.pages.length ? scaleFor(state.pages[0].base) : state.scale;
        state.fitWidth = false;
        state.scale = Math.min(maxScale, Math.max(minScale, base * factor));
        var page = state.currentPage;
        layoutPages();
        goToPage(page);
    }

    function fitWidth() {
        state.fitWidth = true;
        var page = state.currentPage;
        layoutPages();
        goToPage(page);
    }

    function print() {
        if (VornAPI.externalPrintType() === 0) {
            window.print();
            return;
        }
        // The application's print dialog chooses the pages; a page prompt
        // here would be headed by the viewer's address and its access key.
        VornAPI.postToApplication({
            documentURL: state.documentURL,
            restricted: false,
            startIndex: 1,
            endIndex: state.pages.length
        });
    }

    function showBookmarks() {
        var list = byId("bookmarks");
        list.textContent = "";
        state.pages.forEach(function (page) { page.element.classList.remove("bookmarked"); });
        state.bookmarks.sort(function (a, b) { return a.page - b.page; }).forEach(function (bookmark) {
            if (state.pages[bookmark.page - 1])
                state.pages[bookmark.page - 1].element.classList.add("bookmarked");
            var item = document.createElement("li");
            var label = document.createElement("span");
            label.textContent = "Page " + bookmark.page;
            label.onclick = function () { goToPage(bookmark.page); };
            var remove = document.createElement("button");
            remove.textContent = "\u2715";
            remove.title = "Remove bookmark";
            remove.onclick = function () { removeBookmark(bookmark); };
            item.appendChild(label);
            item.appendChild(remove);
            list.appendChild(item);
        });
    }

    function toggleBookmark() {
        var existing = state.bookmarks.filter(function (b) { return b.page === state.currentPage; })[0];
        if (existing) {
            removeBookmark(existing);
            return;
        }
        var bookmark = { id: VornAPI.newAnnotationId(), type: "page-bookmark", page: state.currentPage };
        VornAPI.createAnnotation(bookmark).then(function () {
            state.bookmarks.push(bookmark);
            showBookmarks();
        }).catch(VornAPI.showError);
    }

    function removeBookmark(bookmark) {
        VornAPI.removeAnnotation(bookmark).then(function () {
            state.bookmarks = state.bookmarks.filter(function (b) { return b.id !== bookmark.id; });
            showBookmarks();
        }).catch(VornAPI.showError);
    }

    function showOutline() {
        state.pdf.getOutline().then(function (outline) {
            var list = byId("outline");
            list.textContent = "";
            (outline || []).forEach(function (entry) {
                var item = document.createElement("li");
                var label = document.createElement("span");
                label.textContent = entry.title;
                label.onclick = function () {
                    var destination = typeof entry.dest === "string" ? state.pdf.getDestination(entry.dest)
                                                                     : Promise.resolve(entry.dest);
                    destination.then(function (dest) {
                        return dest ? state.pdf.getPageIndex(dest[0]) : null;
                    }).then(function (index) {
                        if (index !== null)
                            goToPage(index + 1);
                    });
                };
                item.appendChild(label);
                list.appendChild(item);
            });
        });
    }

    function bindControls() {
        byId("toolbar").hidden = !VornAPI.showsToolbar();
        VornAPI.offerBack(byId("back"));
        byId("previousPage").onclick = function () { goToPage(state.currentPage - 1); };
        byId("nextPage").onclick = function () { goToPage(state.currentPage + 1); };
        byId("pageNumber").onchange = function () { goToPage(parseInt(this.value, 10) || 1); };
        byId("zoomIn").onclick = function () { zoom(1.25); };
        byId("zoomOut").onclick = function () { zoom(0.8); };
        byId("fitWidth").onclick = fitWidth;
        byId("print").onclick = print;
        byId("toggleSidebar").onclick = function () { byId("sidebar").hidden = !byId("sidebar").hidden; };
        var annotations = VornAPI.annotationsOffered();
        byId("bookmark").hidden = !annotations;
        byId("bookmarksHeading").hidden = !annotations;
        byId("bookmark").onclick = toggleBookmark;
        byId("pages").addEventListener("scroll", function () { setCurrentPage(pageInView()); });
        window.addEventListener("resize", function () {
            if (state.fitWidth && state.pages.length)
                fitWidth();
        });
        document.addEventListener("keydown", function (event) {
            if (event.target.tagName === "INPUT")
                return;
            if (event.key === "PageDown" || event.key === "ArrowRight")
                goToPage(state.currentPage + 1);
            else if (event.key === "PageUp" || event.key === "ArrowLeft")
                goToPage(state.currentPage - 1);
            else
                return;
            event.preventDefault();
        });
    }

    function open(description, resume) {
        state.documentURL = description.documentURL;
        pdfjsLib.GlobalWorkerOptions.workerSrc = libraries + "pdf.worker.js";
        return pdfjsLib.getDocument({
            url: description.documentURL,
            cMapUrl: libraries + "cmaps/",
            cMapPacked: true,
            standardFontDataUrl: libraries + "standard_fonts/"
        }).promise.then(function (pdf) {
            state.pdf = pdf;
            return pdf.getMetadata().catch(function () { return {}; });
        }).then(function (metadata) {
            var title = metadata.info && metadata.info.Title;
            if (title) {
                document.title = title;
                byId("title").textContent = title;
            }
            var resumeData = {};
            try { resumeData = JSON.parse(resume.data || "{}") || {}; } catch (ignored) { resumeData = {}; }
            if (resumeData.scale > 0) {
                state.fitWidth = false;
                state.scale = Math.min(maxScale, Math.max(minScale, resumeData.scale));
            }
            var sizes = [];
            for (var n = 1; n <= state.pdf.numPages; ++n)
                sizes.push(state.pdf.getPage(n).then(function (page) { return page.getViewport({ scale: 1 }); }));
            return Promise.all(sizes);
        }).then(function (viewports) {
            var container = byId("pages");
            viewports.forEach(function (viewport, index) {
                var element = document.createElement("div");
                element.className = "page";
                element.dataset.index = String(index);
                container.appendChild(element);
                state.pages.push({ element: element, base: viewport, rendered: false });
            });
            byId("pageCount").textContent = "/ " + state.pages.length;
            byId("pageNumber").max = String(state.pages.length);
            document.body.dataset.pageCount = String(state.pages.length);
            layoutPages();
            showOutline();
            var page = resume.position > 0 ? resume.position : 1;
            goToPage(page);
        });
    }

    function start() {
        bindControls();
        var own = VornAPI.annotationsOffered();
        var noResume = { position: 0, data: "" };
        var resume = own ? VornAPI.loadResumePoint().catch(function () { return noResume; }) : Promise.resolve(noResume);
        var annotations = own ? VornAPI.loadAnnotations().catch(function () { return []; }) : Promise.resolve([]);
        Promise.all([VornAPI.documentDescription(), resume, annotations]).then(function (results) {
            state.bookmarks = results[2].filter(function (a) { return a.type === "page-bookmark" && a.page > 0; });
            return open(results[0], results[1]);
        }).then(function () {
            showBookmarks();
            document.body.dataset.ready = "1";
        }).catch(function (error) {
            VornAPI.showError(error);
            document.body.dataset.ready = "error";
        });
    }

    window.addEventListener("DOMContentLoaded", start);
})();
