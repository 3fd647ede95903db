// The sample game: counts its animation frames and answers taps. It is evaluated after the
// built-in scripts, as a page's script would be. Its picture comes from the host's sample canvas
// (sample.clearColor in velmo.json) until scripts can draw with WebGL.
(function () {
    var frames = 0;
    function frame() {
        frames++;
        requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
    document.addEventListener('touchstart', function () {
        console.log('sample: tap at frame ' + frames);
    });
})();
