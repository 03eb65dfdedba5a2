// A film or a sound file that a page links to, played from start to end in
// the web view's own player, starting where the user last stopped.
"use strict";

(function () {
    var audioTypes = /^audio\//;
    var saveEvery = 5; // seconds of playback between two stored positions

    function start() {
        var own = VornAPI.annotationsOffered();
        var noResume = { position: 0 };
        var resume = own ? VornAPI.loadResumePoint().catch(function () { return noResume; }) : Promise.resolve(noResume);
        Promise.all([VornAPI.documentDescription(), resume]).then(function (results) {
            var description = results[0];
            var media = document.createElement(audioTypes.test(description.contentType) ? "audio" : "video");
            media.controls = true;
            media.autoplay = true;
            media.preload = "auto";
            media.src = description.documentURL;
            var lastSaved = 0;
            media.addEventListener("loadedmetadata", function () {
                var position = results[1].position || 0;
                if (position > 0 && position < media.duration - 1)
                    media.currentTime = position;
                document.body.dataset.ready = "1";
            });
            function save() {
                if (own)
                    VornAPI.saveResumePoint(media.ended ? 0 : media.currentTime).catch(function () {});
            }
            media.addEventListener("timeupdate", function () {
                if (Math.abs(media.currentTime - lastSaved) >= saveEvery) {
                    lastSaved = media.currentTime;
                    save();
                }
            });
            media.addEventListener("pause", save);
            media.addEventListener("ended", save);
            media.addEventListener("error", function () {
                VornAPI.showError("The media could not be played.");
                document.body.dataset.ready = "error";
            });
            document.getElementById("stage").appendChild(media);
        }).catch(function (error) {
            VornAPI.showError(error);
            document.body.dataset.ready = "error";
        });
    }

    window.addEventListener("DOMContentLoaded", start);
})();
