// The viewers' way to the application: the query the application put on the
// page's address, the document description, the item's resume point and its
// annotations, all answered by the local playback server that serves the page.
"use strict";

var VornAPI = (function () {
    var query = new URLSearchParams(window.location.search);

    function param(name) {
        return query.get(name);
    }

    function apiURL(fileName, fields) {
        var url = new URL("/api2/" + fileName, window.location.origin);
        var token = param("apiToken");
        if (token)
            url.searchParams.set("apiToken", token);
        Object.keys(fields || {}).forEach(function (key) {
            url.searchParams.set(key, fields[key]);
        });
        return url.toString();
    }

    function request(method, fileName, fields, body) {
        var init = { method: method, cache: "no-store" };
        if (body !== undefined) {
            init.body = JSON.stringify(body);
            init.headers = { "Content-Type": "application/json" };
        }
        return fetch(apiURL(fileName, fields), init).then(function (reply) {
            if (!reply.ok)
                throw new Error(fileName + ": " + reply.status + " " + reply.statusText);
            return reply.json();
        });
    }

    // The "Token" parameter names the document as "host:port$path"; the
    // description tells its address and type. The address is taken relative to
    // this page's own server, which is the one that serves the document.
    function documentDescription() {
        var token = param("Token") || "";
        var separator = token.indexOf("$");
        var path = separator >= 0 ? token.substring(separator + 1) : token;
        return request("GET", "stream_auth.json", { Token: path }).then(function (description) {
            if (description.errorMessage)
                throw new Error(description.errorMessage);
            var served = new URL(description.downloadURL || path, window.location.origin);
            description.documentURL = new URL(served.pathname + served.search, window.location.origin).toString();
            return description;
        });
    }

    function loadResumePoint() {
        return request("GET", "resumedata.json");
    }

    function saveResumePoint(position, chapter, data) {
        var fields = { action: "set", position: String(Math.max(0, Math.round(position))) };
        if (chapter !== undefined)
            fields.chapter = String(chapter);
        if (data !== undefined)
            fields.data = data;
        return request("POST", "resumedata.json", fields);
    }

    // Annotations removed elsewhere come back with "valid" false until they
    // are synchronised: the viewer drops them from its own copy.
    function loadAnnotations() {
        return request("GET", "annotations.json").then(function (all) {
            return (Array.isArray(all) ? all : []).filter(function (annotation) {
                return annotation && annotation.valid !== false;
            });
        });
    }

    function createAnnotation(annotation) {
        annotation.valid = true;
        return request("POST", "annotations.json", undefined, annotation);
    }

    function removeAnnotation(annotation) {
        // The whole annotation goes along: the store keeps what it is sent.
        return request("DELETE", "annotations.json", undefined, Object.assign({}, annotation, { valid: false }));
    }

    // Annotation ids are whole numbers below 2^32 within the item; a random
    // one keeps ids made on different devices apart.
    function newAnnotationId() {
        var value = new Uint32Array(1);
        do {
            window.crypto.getRandomValues(value);
        } while (value[0] === 0);
        return value[0];
    }

    // Pages that are shown without the application's own toolbar keep theirs.
    function showsToolbar() {
        return param("VPHasToolbar") === "1";
    }

    function annotationsOffered() {
        return !query.has("NoAnnotation");
    }

    // Printing through the application rather than the web view's own print.
    function externalPrintType() {
        return parseInt(param("externalPrintType") || "0", 10) || 0;
    }

    function postToApplication(message) {
        var handlers = window.webkit && window.webkit.messageHandlers;
        if (!handlers || !handlers.vornplayer)
            return false;
        handlers.vornplayer.postMessage(typeof message === "string" ? message : JSON.stringify(message));
        return true;
    }

    // A document opened from one of the item's pages offers the way back to
    // it; the application shows no back button of its own over a viewer.
    function offerBack(button) {
        if (!button || window.history.length < 2)
            return;
        button.hidden = false;
        button.onclick = function () { window.history.back(); };
    }

    function showError(error) {
        var box = document.getElementById("error");
        if (!box)
            return;
        box.textContent = String(error && error.message ? error.message : error);
        box.hidden = false;
    }

    return {
        param: param,
        documentDescription: documentDescription,
        loadResumePoint: loadResumePoint,
        saveResumePoint: saveResumePoint,
        loadAnnotations: loadAnnotations,
        createAnnotation: createAnnotation,
        removeAnnotation: removeAnnotation,
        newAnnotationId: newAnnotationId,
        showsToolbar: showsToolbar,
        annotationsOffered: annotationsOffered,
        externalPrintType: externalPrintType,
        postToApplication: postToApplication,
        offerBack: offerBack,
        showError: showError
    };
})();
